#pragma once

#include <QSet>
#include <QString>

#include <memory>
#include <mutex>

namespace ambrix {

// The items the last scan listed (application bundles and the links to them), by path. A layout
// load asks here whether an application's item is still there instead of asking the disk once
// per application; an item the last scan did not list is looked up on disk as before. An item
// removed since the last scan still counts as there until the next scan, which follows every
// hide of the launcher. Safe on any thread.
class ScannedItems {
public:
    using Paths = QSet<QString>;

    static ScannedItems& shared();

    // The paths of a finished scan, spelled as the local paths of their file URLs (a folder
    // with a trailing "/", a link without).
    void replace(Paths paths);
    // The paths of the last scan; an empty set before the first one. Take it once per load.
    std::shared_ptr<const Paths> snapshot() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Paths> paths_ = std::make_shared<const Paths>();
};

} // namespace ambrix
