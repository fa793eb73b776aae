#pragma once

#include "platform/system/Updater.h"

#include <QMessageBox>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QPluginLoader;

namespace ambrix::platform {

class FeedRequest;
class FeedTransport;

// An updater over a small JSON document served over HTTPS:
//   {"version": "151", "displayVersion": "1.5.1", "url": "https://…/Ambrix-1.5.1.tar.gz"}
// "version" is the build version compared with the running build; "url" is where the user
// downloads it (opened in the browser; nothing is installed by the program). The feed address
// is the setting "UpdateFeedURL" of the application's defaults; without one nothing is checked:
// a silent check reports no update, and one the user asked for says that no feed is set and
// where to set it. An address that is not https is refused without any request. The request goes
// through the network module (ambrix-network, a FeedTransport), loaded at the first check that
// goes out, from its place beside the program.
class FeedUpdater final : public Updater {
    Q_OBJECT

public:
    static const QString feedUrlKey;
    // Largest feed accepted, in bytes.
    static constexpr qint64 maximumFeedSize = 64 * 1024;
    // Seconds a check may take before it is given up.
    static constexpr double checkTimeout = 30.0;

    struct Options {
        // The feed address; by default read from "UpdateFeedURL" at each check.
        std::function<QString()> feedAddress;
        // The running build version.
        QString currentVersion;
        // Opens a download page; by default in the user's browser.
        std::function<void(const QUrl&)> openDownload;
        // The settings file that holds "UpdateFeedURL", named when a check finds none set.
        QString settingsFile;
        // The network module's file; empty for the one of this program (standardTransportModule()).
        QString transportModule;
        // A transport to use in place of the module (not owned), for tests.
        FeedTransport* transport = nullptr;

        static Options standard();
    };

    // What a feed says compared with the running version.
    struct FeedResult {
        // noFeed: no address is set, so nothing was asked of anyone.
        enum class Kind { upToDate, found, invalid, noFeed } kind = Kind::invalid;
        UpdateItem item;
        QUrl downloadUrl;
        QString error;
    };

    explicit FeedUpdater(Options options, QObject* parent = nullptr);
    ~FeedUpdater() override;

    bool start() override;
    bool automaticallyChecksForUpdates() const override { return automaticChecks_; }
    void setAutomaticallyChecksForUpdates(bool value) override { automaticChecks_ = value; }
    bool automaticallyDownloadsUpdates() const override { return automaticDownloads_; }
    void setAutomaticallyDownloadsUpdates(bool value) override { automaticDownloads_ = value; }
    bool canCheckForUpdates() const override;
    void checkForUpdateInformation() override;
    void checkForUpdates() override;

    // The feed address as a URL: none when empty, an error text when it is not an https address.
    struct FeedAddress {
        std::optional<QUrl> url;
        QString error;
    };
    static FeedAddress parseFeedAddress(const QString& address);
    static FeedResult evaluateFeed(const QByteArray& body, const QString& currentVersion);
    // The network module of this program: in its build folder, lib/ambrix/ beside the program;
    // once installed, the library folder's ambrix/ (found from bin/). Never taken from outside.
    static QString standardTransportModule();
    // The log line of a feed request that failed: the feed's host and the network's own reason
    // (a TLS alert, a refused connection, a name not found), with every address in it cut down
    // to its host, so that no path or query of the feed address reaches the log.
    static QString failureLogLine(const QUrl& feed, const QString& networkError);

private:
    void check(bool withInterface);
    FeedTransport* transport();
    void finishLater(const FeedResult& result, bool withInterface);
    void finish(const FeedResult& result, bool withInterface);
    void setChecking(bool checking);
    void showNoUpdate();
    void showNoFeed();
    void showUpdate(const FeedResult& result);
    void showError(const QString& message);
    void showAlert(QMessageBox::Icon icon, const QString& title, const QString& message);

    Options options_;
    bool started_ = false;
    bool checking_ = false;
    bool automaticChecks_ = true;
    bool automaticDownloads_ = false;
    QPluginLoader* loader_ = nullptr;
    FeedTransport* transport_ = nullptr;
    bool transportFailed_ = false;
    std::unique_ptr<FeedRequest> request_;
    // Tells a request's completion and its timeout from those of an earlier request.
    quint64 requestSerial_ = 0;
    // The request of that serial was ended by the timeout.
    bool requestTimedOut_ = false;
};

} // namespace ambrix::platform
