#pragma once

#include "catalog/FetchRequest.h"
#include "catalog/SourceRecord.h"
#include "platform/store/StoreError.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace ambrix {

namespace platform {
class StoreTransaction;
} // namespace platform

// One stored application folder that the user added (a row of SourceEntity, see
// CatalogSchema.h). `type` is the AppDirectoryPath case number; rows of any other number are
// passed over by every reader (AppDirectory::fromSource and AppDirectoryPath::fromStored give
// none for them).
struct SourceEntity {
    static constexpr const char* entityName = "SourceEntity";

    qint64 rowid = 0;
    QUuid id;
    QString path;
    qint64 type = 0;
    bool enabled = true;

    SourceRecord record() const { return SourceRecord{id, path, type, enabled}; }
    static SourceEntity fromRecord(const SourceRecord& record);

    static std::optional<QList<SourceEntity>> fetch(platform::StoreTransaction& unit, const FetchRequest& request = {});
    // The first row whose id is `id`; none when there is none or the fetch failed.
    static std::optional<SourceEntity> fetchEntity(platform::StoreTransaction& unit, const QUuid& id);

    platform::StoreError insert(platform::StoreTransaction& unit);
    platform::StoreError update(platform::StoreTransaction& unit) const;
    platform::StoreError remove(platform::StoreTransaction& unit) const;

    // How an identifier is kept: upper case, without braces.
    static QString uuidText(const QUuid& id);
};

} // namespace ambrix
