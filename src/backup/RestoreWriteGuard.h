#pragma once

namespace ambrix {

class ApplicationManager;

// Holds the catalogue's restore-pending flag while a restore or an import replaces the store,
// so that no write-back of an arrangement held in memory lands on the new one.
//
// Made before the replacement starts. Dropped without finish(), it puts the flag back as it
// was (the store was not replaced). finish() after a successful replacement keeps the flag
// until the main queue has run the turns that the caller starts right after it (the display
// model dropping or reloading its arrangement), then puts it back.
class RestoreWriteGuard {
public:
    explicit RestoreWriteGuard(ApplicationManager& catalog);
    ~RestoreWriteGuard();
    RestoreWriteGuard(const RestoreWriteGuard&) = delete;
    RestoreWriteGuard& operator=(const RestoreWriteGuard&) = delete;

    void finish();

private:
    ApplicationManager& catalog_;
    bool previous_;
    bool finished_ = false;
};

} // namespace ambrix
