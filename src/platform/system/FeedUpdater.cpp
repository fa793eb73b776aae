/*
 * Checks an HTTPS JSON feed for a newer build and reports the result through the updater callbacks
 * and, for checks the user asked for, through message boxes. check() checks the address, loads the
 * transport module when first needed, and starts one GET whose completion and timeout are tied to
 * requestSerial_. Every path ends in finish(), either from the transport's completion or through
 * finishLater() on the main queue, always after setChecking(false). canCheckForUpdates() is true
 * only after start() and while no check runs, so checks never overlap, and each change of it is
 * signalled.
 */
#include "platform/system/FeedUpdater.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/log/PlatformLog.h"
#include "platform/system/FeedTransport.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPluginLoader>
#include <QPushButton>
#include <QRegularExpression>
#include <QVersionNumber>

namespace ambrix::platform {

namespace {

QString text(const char* source, const char* comment)
{
    return QCoreApplication::translate("Ambrix", source, comment);
}

bool isHttpsUrl(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// A version made of numbers and dots only ("150", "1.5.1").
std::optional<QVersionNumber> parseVersion(const QString& value)
{
    qsizetype suffix = 0;
    const QVersionNumber version = QVersionNumber::fromString(value, &suffix);
    // fromString stops at the first character that is not a number or dot and reports its
    // position. Any trailing text refuses the whole value: "1.5b" stops at 3, not 4. An empty text
    // gives a null version.
    if (version.isNull() || suffix != value.size()) {
        return std::nullopt;
    }
    return version;
}

QString unreachable()
{
    return text("The update feed could not be reached.", "Update error");
}

} // namespace

const QString FeedUpdater::feedUrlKey = QStringLiteral("UpdateFeedURL");

FeedUpdater::Options FeedUpdater::Options::standard()
{
    Options options;
    // The setting is read at every check, so a changed address applies without a restart.
    options.feedAddress = [] { return UserDefaults::standard().stringValue(feedUrlKey, QString()); };
    options.settingsFile = UserDefaults::standard().filePath();
    options.currentVersion = QStringLiteral(AMBRIX_BUILD);
    options.openDownload = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return options;
}

FeedUpdater::FeedUpdater(Options options, QObject* parent) : Updater(parent), options_(std::move(options)) {}

// Destroying the request abandons it without a report.
FeedUpdater::~FeedUpdater() = default;

QString FeedUpdater::standardTransportModule()
{
    const QString file = QStringLiteral(AMBRIX_NETWORK_MODULE_FILE);
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString inBuild = programFolder + QStringLiteral("/lib/ambrix/") + file;
    // The build-folder copy is preferred when it exists, so a program run from its build folder
    // uses the module built with it.
    if (QFileInfo(inBuild).isFile()) {
        return inBuild;
    }
    // cleanPath resolves any "." or ".." that the relative part brings into the joined path.
    return QDir::cleanPath(programFolder + QLatin1Char('/') + QStringLiteral(AMBRIX_NETWORK_MODULE_FROM_BIN) +
                           QLatin1Char('/') + file);
}

bool FeedUpdater::start()
{
    // With no address source, or a running version that is not only numbers and dots, the updater
    // stays unstarted, and every check is then ignored.
    if (!options_.feedAddress || !parseVersion(options_.currentVersion)) {
        return false;
    }
    // Repeated starts signal only once.
    if (!started_) {
        started_ = true;
        emit canCheckForUpdatesChanged(canCheckForUpdates());
    }
    return true;
}

bool FeedUpdater::canCheckForUpdates() const
{
    return started_ && !checking_;
}

void FeedUpdater::setChecking(bool checking)
{
    // Comparing before and after makes the signal fire only when the answer actually flips; before
    // start() it stays false either way.
    const bool before = canCheckForUpdates();
    checking_ = checking;
    if (before != canCheckForUpdates()) {
        emit canCheckForUpdatesChanged(canCheckForUpdates());
    }
}

void FeedUpdater::checkForUpdateInformation()
{
    check(false);
}

void FeedUpdater::checkForUpdates()
{
    check(true);
}

FeedUpdater::FeedAddress FeedUpdater::parseFeedAddress(const QString& address)
{
    const QString trimmed = address.trimmed();
    // An empty address yields neither a URL nor an error, which check() reports as noFeed.
    if (trimmed.isEmpty()) {
        return {};
    }
    // Strict mode refuses malformed input instead of correcting it, and an invalid URL then fails
    // isHttpsUrl.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!isHttpsUrl(url)) {
        return {std::nullopt, text("The update feed address must be an https address.", "Update error")};
    }
    return {url, QString()};
}

FeedUpdater::FeedResult FeedUpdater::evaluateFeed(const QByteArray& body, const QString& currentVersion)
{
    FeedResult result;
    const QString invalid = text("The update feed could not be read.", "Update error");
    // The size is checked here too, because this static method may be given a body that did not
    // come through the transport.
    if (body.size() > maximumFeedSize) {
        result.error = invalid;
        return result;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // A top-level array or scalar is refused like a syntax error.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        result.error = invalid;
        return result;
    }
    const QJsonObject feed = document.object();
    const QJsonValue version = feed.value(QStringLiteral("version"));
    const QJsonValue display = feed.value(QStringLiteral("displayVersion"));
    const QJsonValue link = feed.value(QStringLiteral("url"));
    // All three fields must be strings, so "version": 151 as a number is refused.
    if (!version.isString() || !display.isString() || !link.isString()) {
        result.error = invalid;
        return result;
    }
    const auto offered = parseVersion(version.toString());
    const auto running = parseVersion(currentVersion);
    const QUrl download(link.toString(), QUrl::StrictMode);
    // The display version must have visible text, and the download link must also be https.
    if (!offered || !running || display.toString().trimmed().isEmpty() || !isHttpsUrl(download)) {
        result.error = invalid;
        return result;
    }
    // Versions compare segment by segment as numbers: "1.10" against "1.9" is found (10 > 9),
    // while an equal or older offer is upToDate.
    if (QVersionNumber::compare(*offered, *running) <= 0) {
        result.kind = FeedResult::Kind::upToDate;
        return result;
    }
    result.kind = FeedResult::Kind::found;
    // The strings are kept exactly as the feed gave them, without trimming.
    result.item = {version.toString(), display.toString()};
    result.downloadUrl = download;
    return result;
}

void FeedUpdater::check(bool withInterface)
{
    // Ignored before start() and while another check runs.
    if (!canCheckForUpdates()) {
        return;
    }
    const FeedAddress address = parseFeedAddress(options_.feedAddress());
    // No URL means either an empty address (no error) or a refused one (error set).
    if (!address.url) {
        // No feed, or a refused one: answer in a later turn, like a check that went out.
        FeedResult result;
        if (address.error.isEmpty()) {
            result.kind = FeedResult::Kind::noFeed;
        } else {
            result.error = address.error;
        }
        // Setting checking first and answering in a later turn gives callers the same order as a
        // real request: canCheckForUpdates goes false, then true, and no result arrives inside
        // checkForUpdates().
        setChecking(true);
        finishLater(result, withInterface);
        return;
    }

    // The module is loaded here, and only for a check whose address is valid.
    FeedTransport* network = transport();
    setChecking(true);
    if (!network) {
        // Without the network module the check fails as a request that found no server.
        FeedResult result;
        result.error = unreachable();
        finishLater(result, withInterface);
        return;
    }
    // The new serial makes completions and timeouts of earlier requests ignore themselves.
    const quint64 serial = ++requestSerial_;
    requestTimedOut_ = false;
    // The guarded pointer turns a callback that arrives after destruction into a no-op.
    QPointer<FeedUpdater> weakSelf(this);
    request_ = network->get(*address.url, maximumFeedSize,
                            [weakSelf, serial, withInterface, feed = *address.url](const FeedResponse& response) {
                                // Drops a completion from an earlier request or one that arrives
                                // after destruction.
                                if (!weakSelf || weakSelf->requestSerial_ != serial) {
                                    return;
                                }
                                // With request_ gone, this request's timeout finds nothing to
                                // abort.
                                weakSelf->request_.reset();
                                FeedResult result;
                                if (!response.succeeded()) {
                                    // The user sees one text for every failure; the log keeps
                                    // the reason.
                                    result.error = unreachable();
                                    // After a timeout, the abort's own error text is replaced by
                                    // the limit, for example "no answer within 30 s".
                                    platformLog(PlatformLogLevel::warning,
                                                failureLogLine(feed, weakSelf->requestTimedOut_
                                                                         ? QStringLiteral("no answer within %1 s")
                                                                               .arg(checkTimeout)
                                                                         : response.error));
                                } else {
                                    result = evaluateFeed(response.body, weakSelf->options_.currentVersion);
                                }
                                // The check ends before finish(), so callbacks and alerts can
                                // start the next one.
                                weakSelf->setChecking(false);
                                weakSelf->finish(result, withInterface);
                            });
    // After checkTimeout seconds, a request that is still under way is marked and aborted. abort()
    // reports inside the call, so the completion runs with requestTimedOut_ already set.
    Clock::current().schedule(checkTimeout, [weakSelf, serial] {
        if (weakSelf && weakSelf->requestSerial_ == serial && weakSelf->request_) {
            weakSelf->requestTimedOut_ = true;
            weakSelf->request_->abort();
        }
    });
}

QString FeedUpdater::failureLogLine(const QUrl& feed, const QString& networkError)
{
    // Network texts quote the address they failed on ("Error transferring https://host/feed?key=…
    // - server replied: Forbidden"): each address keeps its host only.
    static const QRegularExpression address(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s\"'<>]+"));
    QString reason = networkError.trimmed();
    QRegularExpressionMatch match = address.match(reason);
    while (match.hasMatch()) {
        const QString host = QUrl(match.captured(0)).host();
        const QString shown = host.isEmpty() ? QStringLiteral("(address)") : host;
        reason.replace(match.capturedStart(0), match.capturedLength(0), shown);
        // The search resumes after the inserted text, so a host that itself looks like an address
        // is not matched again.
        match = address.match(reason, match.capturedStart(0) + shown.size());
    }
    if (reason.isEmpty()) {
        reason = QStringLiteral("no reason given");
    }
    return QStringLiteral("The update feed at %1 could not be reached: %2").arg(feed.host(), reason);
}

FeedTransport* FeedUpdater::transport()
{
    // An injected transport skips loading the module entirely.
    if (options_.transport) {
        return options_.transport;
    }
    // The loaded transport or the remembered failure is returned, so the module is loaded at most
    // once.
    if (transport_ || transportFailed_) {
        return transport_;
    }
    const QString path = options_.transportModule.isEmpty() ? standardTransportModule() : options_.transportModule;
    QString error;
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("no module at %1").arg(path);
    } else {
        // The loader is parented to the updater, which deletes it.
        loader_ = new QPluginLoader(QFileInfo(path).absoluteFilePath(), this);
        QObject* instance = loader_->instance();
        // The cast goes through the interface id declared for FeedTransport, so a plugin of
        // another interface gives null.
        transport_ = qobject_cast<FeedTransport*>(instance);
        if (!instance) {
            error = loader_->errorString();
        } else if (!transport_) {
            error = QStringLiteral("%1 is not a feed transport").arg(path);
        }
    }
    if (!transport_) {
        // Remembered, so the failure is logged once and later checks fail at once.
        transportFailed_ = true;
        platformLog(PlatformLogLevel::error, QStringLiteral("The update check cannot reach the network: %1").arg(error));
    }
    return transport_;
}

void FeedUpdater::finishLater(const FeedResult& result, bool withInterface)
{
    QPointer<FeedUpdater> weakSelf(this);
    // Posted to the main queue so the result comes in a later turn; the guard covers destruction
    // in between.
    DispatchQueue::main().async([weakSelf, result, withInterface] {
        if (weakSelf) {
            weakSelf->setChecking(false);
            weakSelf->finish(result, withInterface);
        }
    });
}

void FeedUpdater::finish(const FeedResult& result, bool withInterface)
{
    // There may be no callbacks; every event below is guarded.
    UpdaterCallbacks* events = callbacks();
    switch (result.kind) {
    case FeedResult::Kind::upToDate:
    case FeedResult::Kind::noFeed:
        if (events) {
            events->didNotFindUpdate();
        }
        // Without a feed, "up to date" would claim a check that never happened: the user learns
        // what to set instead.
        if (withInterface && result.kind == FeedResult::Kind::noFeed) {
            showNoFeed();
        } else if (withInterface) {
            showNoUpdate();
        }
        return;
    case FeedResult::Kind::found:
        if (events) {
            events->didFindValidUpdate(result.item);
        }
        if (withInterface) {
            showUpdate(result);
        }
        return;
    // invalid is also the default kind, so address, network and feed errors all end here.
    case FeedResult::Kind::invalid:
        if (events) {
            events->didAbortWithError(result.error);
        }
        if (withInterface) {
            showError(result.error);
        }
        return;
    }
}

namespace {

QMessageBox* makeAlert(QMessageBox::Icon icon, const QString& title, const QString& message)
{
    auto* box = new QMessageBox(icon, title, message);
    // The box deletes itself on close and blocks the whole application; the marker property tags
    // it as an updater window.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setProperty(Updater::windowMarker, true);
    return box;
}

} // namespace

void FeedUpdater::showNoUpdate()
{
    showAlert(QMessageBox::Information, text("You're up to date!", "Update alert title"),
              text("Ambrix is the newest version available.", "Update alert text"));
}

void FeedUpdater::showNoFeed()
{
    showAlert(QMessageBox::Information, text("No update feed is set", "Update alert title"),
              text("Ambrix looks for updates only at the address in the setting \"%1\", which is empty, so "
                   "nothing was checked. Settings are kept in %2.",
                   "Update alert text")
                  .arg(feedUrlKey, options_.settingsFile));
}

void FeedUpdater::showError(const QString& message)
{
    showAlert(QMessageBox::Warning, text("Update Error!", "Update alert title"), message);
}

void FeedUpdater::showAlert(QMessageBox::Icon icon, const QString& title, const QString& message)
{
    QMessageBox* box = makeAlert(icon, title, message);
    // The box needs no answer, so Ok is its only button.
    box->setStandardButtons(QMessageBox::Ok);
    UpdaterCallbacks* events = callbacks();
    if (events) {
        events->willShowModalAlert();
    }
    // show() does not wait, so didShowModalAlert follows as soon as the box appears.
    box->show();
    if (events) {
        events->didShowModalAlert();
    }
}

void FeedUpdater::showUpdate(const FeedResult& result)
{
    UpdaterCallbacks* events = callbacks();
    if (events) {
        // Announced before the box is built and shown.
        events->willHandleShowingUpdate();
    }
    QMessageBox* box = makeAlert(
        QMessageBox::Information, text("A new version of Ambrix is available!", "Update alert title"),
        text("Ambrix %1 is now available. Would you like to download it now?", "Update alert text")
            .arg(result.item.displayVersionString));
    QPushButton* download = box->addButton(text("Download", "Update alert button"), QMessageBox::AcceptRole);
    // The handler below decides by button identity, not by role.
    QPushButton* skip = box->addButton(text("Skip This Version", "Update alert button"), QMessageBox::DestructiveRole);
    box->addButton(text("Remind Me Later", "Update alert button"), QMessageBox::RejectRole);
    box->setDefaultButton(download);

    QPointer<FeedUpdater> weakSelf(this);
    // Copied out so the lambda holds everything it needs after this call returns.
    const UpdateItem item = result.item;
    const QUrl url = result.downloadUrl;
    connect(box, &QMessageBox::buttonClicked, this, [weakSelf, download, skip, item, url](QAbstractButton* button) {
        if (!weakSelf) {
            return;
        }
        // Any other button, including Remind Me Later, counts as dismiss.
        const UpdateChoice choice = button == download ? UpdateChoice::install
            : button == skip                           ? UpdateChoice::skip
                                                       : UpdateChoice::dismiss;
        // The URL is checked again as https before it is opened, and nothing opens without an
        // openDownload.
        if (choice == UpdateChoice::install && isHttpsUrl(url) && weakSelf->options_.openDownload) {
            weakSelf->options_.openDownload(url);
        }
        if (UpdaterCallbacks* events = weakSelf->callbacks()) {
            events->userDidMakeChoice(choice, item);
        }
    });
    // Not modal-blocking: the choice arrives later through buttonClicked.
    box->show();
}

} // namespace ambrix::platform
