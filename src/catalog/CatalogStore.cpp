/*
 * Creates the process-wide store once, on first use, over the shared ApplicationManager, and never
 * deletes it.
 */
#include "catalog/CatalogStore.h"

#include "catalog/ApplicationCatalogStore.h"
#include "catalog/ApplicationManager.h"

namespace ambrix {

CatalogStore& applicationCatalogStore()
{
    static auto* store = new ApplicationCatalogStore(ApplicationManager::shared());
    return *store;
}

} // namespace ambrix
