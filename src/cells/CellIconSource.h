#pragma once

#include <memory>

namespace ambrix {

class AppIconRepository;

// The icon repository the cells read: the shared one, unless another was installed (tests give
// the cells a repository of their own with a fake icon provider).
class CellIconSource {
public:
    CellIconSource() = delete;

    static AppIconRepository& repository();
    // Null restores the shared repository.
    static void install(std::shared_ptr<AppIconRepository> repository);
};

} // namespace ambrix
