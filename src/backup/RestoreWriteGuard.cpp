#include "backup/RestoreWriteGuard.h"

#include "catalog/ApplicationManager.h"
#include "platform/dispatch/DispatchQueue.h"

namespace ambrix {

RestoreWriteGuard::RestoreWriteGuard(ApplicationManager& catalog)
    : catalog_(catalog), previous_(catalog.isRestorePending())
{
    catalog_.setRestorePending(true);
}

RestoreWriteGuard::~RestoreWriteGuard()
{
    if (!finished_) {
        catalog_.setRestorePending(previous_);
    }
}

void RestoreWriteGuard::finish()
{
    if (finished_) {
        return;
    }
    finished_ = true;
    if (previous_) {
        return; // someone else holds the flag and will put it back
    }
    // The caller tells the display model in the same turn; its reload applies the new layout
    // one turn later. Two hops let both run before write-backs are taken again. The catalogue
    // outlives the main queue's work (the shared one lives for the whole run; tests drain).
    ApplicationManager* catalog = &catalog_;
    platform::DispatchQueue::main().async([catalog] {
        platform::DispatchQueue::main().async([catalog] { catalog->setRestorePending(false); });
    });
}

} // namespace ambrix
