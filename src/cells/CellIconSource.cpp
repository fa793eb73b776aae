/*
 * Hands cells the repository held in a function-local static, falling back to the shared
 * repository while none is installed.
 */
#include "cells/CellIconSource.h"

#include "catalog/AppIconRepository.h"

namespace ambrix {

namespace {

std::shared_ptr<AppIconRepository>& installed()
{
    static std::shared_ptr<AppIconRepository> repository;
    return repository;
}

} // namespace

AppIconRepository& CellIconSource::repository()
{
    if (const auto& repository = installed()) {
        return *repository;
    }
    return AppIconRepository::shared();
}

void CellIconSource::install(std::shared_ptr<AppIconRepository> repository)
{
    // Replacing the pointer frees a repository no one else holds.
    installed() = std::move(repository);
}

} // namespace ambrix
