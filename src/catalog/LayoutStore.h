#pragma once

#include "catalog/LaunchpadGroup.h"
#include "catalog/LoadedLayout.h"
#include "platform/store/StoreContext.h"

#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace ambrix {

namespace platform {
class Store;
} // namespace platform

// The layout load and the layout write-back: the whole arrangement read from the store for the
// display model (with the store's repairs on the way), and written back after the display
// model's edits. Main thread; without a store a load fails and a write-back saves nothing.
class LayoutStore {
public:
    explicit LayoutStore(std::shared_ptr<platform::Store> container);
    LayoutStore(const LayoutStore&) = delete;
    LayoutStore& operator=(const LayoutStore&) = delete;

    // Reads every stored group on the "featData" context while the caller waits: deletes groups
    // without applications, makes a visible cell whose folder flag is text a folder when the
    // text says so or it holds several applications, gives every application that belongs to
    // no group and whose item is
    // there a cell of its own (placed as a new application's; a hidden one on page -1), renews
    // repeated group ids (and application ids repeated across the visible groups), saves those
    // repairs, and returns the visible groups (page != -1) as new
    // models sorted by page, then order (stable). Applications come in `order` (stable); each
    // is marked unavailable when it lies under an enabled external folder that is not there.
    LoadedLayout loadDisplayGroups();
    // Whether the last load succeeded (false before the first one).
    bool lastLoadSucceeded() const { return lastLoadSucceeded_; }

    // Writes the display model's whole arrangement back on the "syncView" context, later: for
    // each group its name, folder flag, page, order and applications (with their order = the
    // position in the list, and their alias). A stored visible group not in the list is deleted
    // only when it is in `layoutGroupIds`, the ids of the layout the list was made from (the
    // loaded groups and those written back since): a cell stored after that layout was read
    // (by a sync or an unhide) is the caller's to know nothing of, and stays. An application the
    // store holds no row of (one deleted under the program) is put back from the list's, when
    // its item is there; one whose item is gone is left out. Hidden applications and page -1
    // cells are never touched. The groups are copied at once, so the caller may go on editing
    // them.
    //
    // Refused (returns false, writes nothing) while a restore is pending, and for an empty list:
    // writing an empty arrangement would delete every visible cell. A refusal completes too:
    // during a restore with a failure (nothing was written; logged), for an empty list with no
    // error (a screen without cells has nothing to write).
    // `completion` runs on the main thread with what kept the arrangement from being saved (a
    // fetch, a write or the save failed: SQLite's reason, also logged as an ERROR), or with no
    // error when it was saved. A failed write-back is rolled back as a whole.
    bool syncViewDataToDatabase(const QList<LaunchpadGroupPtr>& groups, const QSet<QString>& layoutGroupIds,
                                std::function<void(const platform::StoreError& failure)> completion = {});

    // The restore guard. Whoever replaces the store's arrangement wholesale (a backup restore,
    // an import) sets it before it starts and clears it once the store holds the new
    // arrangement; in between, every write-back is refused, so that nothing the display model
    // still holds is written over the new arrangement. The display model then reloads once.
    // Safe on any thread.
    void setRestorePending(bool pending) { restorePending_ = pending; }
    bool isRestorePending() const { return restorePending_; }

private:
    platform::StoreContext newBackgroundContext(const QString& name) const;

    std::shared_ptr<platform::Store> container_;
    bool lastLoadSucceeded_ = false;
    std::atomic<bool> restorePending_{false};
};

} // namespace ambrix
