#pragma once

#include <QObject>
#include <QString>

namespace ambrix::platform {

// One update offered by the feed: the version string is the build version that comparisons
// use, the display version string is what the user reads.
struct UpdateItem {
    QString versionString;
    QString displayVersionString;
    bool operator==(const UpdateItem&) const = default;
};

// What the user chose in front of an offered update.
enum class UpdateChoice { install, skip, dismiss };

// The events an updater reports, all on the main thread.
class UpdaterCallbacks {
public:
    virtual ~UpdaterCallbacks() = default;
    virtual void didFindValidUpdate(const UpdateItem& item) = 0;
    virtual void didNotFindUpdate() = 0;
    virtual void userDidMakeChoice(UpdateChoice choice, const UpdateItem& item) = 0;
    virtual void willShowModalAlert() = 0;
    virtual void didShowModalAlert() = 0;
    virtual void willHandleShowingUpdate() = 0;
    // A check that could not be made (bad feed address, network or feed error). Not a "no
    // update found": what was announced before stays announced.
    virtual void didAbortWithError(const QString& message) { Q_UNUSED(message); }
};

// A software-update component: checks a feed, offers what it finds, remembers nothing of the
// user's skip choices (the application keeps those). It never checks on its own while its
// automatic checks are off.
class Updater : public QObject {
    Q_OBJECT

public:
    // Windows that an updater shows carry this dynamic property (true), so that the
    // application can lift them above the launcher.
    static constexpr const char* windowMarker = "ambrixUpdaterWindow";

    using QObject::QObject;

    // Not owned; may be null.
    void setCallbacks(UpdaterCallbacks* callbacks) { callbacks_ = callbacks; }
    UpdaterCallbacks* callbacks() const { return callbacks_; }

    // Prepares the updater; false when it cannot work. Nothing is shown either way.
    virtual bool start() = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool value) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool value) = 0;
    // Whether a check can start now; canCheckForUpdatesChanged follows every change.
    virtual bool canCheckForUpdates() const = 0;
    // A check without any user interface; the result arrives through the delegate.
    virtual void checkForUpdateInformation() = 0;
    // A check that shows its own windows for the result.
    virtual void checkForUpdates() = 0;

signals:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    UpdaterCallbacks* callbacks_ = nullptr;
};

} // namespace ambrix::platform
