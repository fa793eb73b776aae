// The system Launchpad database reader: the input is the database file. What reads is walked
// onto pages and folders inside a store unit that is then thrown away.
#include "FuzzSupport.h"
#include "backup/NativeLaunchpadLayout.h"
#include "backup/NativeLaunchpadDatabase.h"
#include "catalog/CatalogSchema.h"
#include "platform/store/Store.h"
#include "platform/store/StoreTransaction.h"

#include <cstdint>
#include <cstdlib>

using namespace ambrix;

namespace {

// Opened once in LLVMFuzzerInitialize and shared by every run. Each run discards its changes, so
// every input meets the same store.
std::shared_ptr<platform::Store> store;
QList<LaunchpadAppPtr> installed;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QString folder = fuzz::scratchFolder();
    store = platform::Store::open({.path = folder + QStringLiteral("/Ambrix.sqlite"),
                                   .migrations = CatalogSchema::migrations()});
    if (!store) {
        std::abort();
    }
    // These are four installed apps the layout can match entries against. Each gets the same text
    // as id, name and bundle id, and the last one gets empty text.
    for (const char* id : {"com.example.Mail", "com.example.Notes", "com.example.Chess", ""}) {
        LaunchpadApp::Fields fields;
        fields.id = fields.name = QString::fromLatin1(id);
        fields.bundleId = QString::fromLatin1(id);
        fields.url = QUrl::fromLocalFile(QStringLiteral("/Applications/%1.app").arg(fields.name));
        installed.append(LaunchpadApp::make(fields));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Computed on the first run only, so every input overwrites the same file.
    static const QString path = fuzz::scratchFolder() + QStringLiteral("/launchpad/db");
    // An input that cannot be written is skipped without being read.
    if (!fuzz::writeInput(path, data, size)) {
        return 0;
    }
    const auto read = NativeLaunchpadDatabase::read(path);
    // Only a read that yields a tree reaches the layout; any other result ends the run.
    if (const auto* tree = std::get_if<NativeLaunchpadTree>(&read)) {
        store->mainContext().performAndWait([&](platform::StoreTransaction& unit) {
            (void)NativeLaunchpadLayout::build(unit, *tree, installed);
            // Discarding the unit keeps the built pages and folders out of the store, so one input
            // cannot shape the next.
            unit.discard();
        });
    }
    return 0;
}
