/*
 * Talks to the desktop's file manager over the org.freedesktop.FileManager1 D-Bus service, with
 * xdg-open as the fallback for showing a file. Calls that report back use an asynchronous call
 * whose QDBusPendingCallWatcher deletes itself after its one answer. A missing session bus is
 * reported through a queued invocation, so the callback runs later on the main thread rather than
 * inside the call. showItemInFileManager chains callFileManager into openFolderWithDesktopHandler,
 * carrying the D-Bus error into the fallback's failure text.
 */
#include "platform/workspace/FileManagerReveal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <memory>
#include <utility>

namespace ambrix::platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");

QString withoutTrailingSlash(QString path)
{
    // Strips every trailing slash but keeps a lone "/": "/home/a//" becomes "/home/a", and "/"
    // stays "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return path;
}

// Calls `method` with one URI and an empty startup id; `failed` runs with the error when the
// call cannot be made or is answered with an error. The URI is a value of the message: nothing
// of the path is ever read as a command.
void callFileManager(const QString& method, const QString& path, std::function<void(const QString&)> failed)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (failed) {
            // Later, like an answer from the bus, so that callers see one behaviour.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [failed] { failed(QStringLiteral("no session bus")); }, Qt::QueuedConnection);
        }
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    // The method takes a list of URIs and a startup id; the startup id sent is empty.
    message << QStringList{fileManagerUri(path)} << QString();
    // The watcher has no parent and is freed by the deleteLater in its own finished handler.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [failed = std::move(failed)](QDBusPendingCallWatcher* call) {
                         if (call->isError() && failed) {
                             // Uses the error's name, such as a D-Bus error name, when its message
                             // is empty.
                             failed(call->error().message().isEmpty() ? call->error().name() : call->error().message());
                         }
                         call->deleteLater();
                     });
}

} // namespace

QString fileManagerUri(const QString& path)
{
    return QUrl::fromLocalFile(withoutTrailingSlash(path)).toString(QUrl::FullyEncoded);
}

void revealInFileManager(const QStringList& paths)
{
    // An empty list sends nothing.
    if (paths.isEmpty()) {
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QStringList uris;
    for (const QString& path : paths) {
        // Each path is encoded as given, trailing slashes included.
        uris << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    }
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ShowItems"));
    message << uris << QString();
    // send() neither waits for nor reads a reply, so a missing service or an error answer goes
    // unnoticed.
    bus.send(message);
}

void revealInFileManager(const QString& path, std::function<void(bool shown)> answered)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [answered] { if (answered) { answered(false); } }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ShowItems"));
    message << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answered = std::move(answered)](QDBusPendingCallWatcher* call) {
                         if (answered) {
                             // Any reply that is not an error counts as shown; its contents are
                             // not read.
                             answered(!call->isError());
                         }
                         call->deleteLater();
                     });
}

void showItemInFileManager(const QString& path, std::function<void(const QString& error)> failed)
{
    // An empty path does nothing, and failed never runs.
    if (path.isEmpty()) {
        return;
    }
    // Computed from the path without trailing slashes, so "/home/a/docs/" gives "/home/a", the
    // folder holding docs.
    const QString parent = QFileInfo(withoutTrailingSlash(path)).absolutePath();
    // This lambda runs only on a D-Bus failure; a successful ShowItems ends with no callback at
    // all.
    callFileManager(QStringLiteral("ShowItems"), path, [parent, failed = std::move(failed)](const QString& error) {
        openFolderWithDesktopHandler(parent, [failed, error](bool opened) {
            if (!opened && failed) {
                // For example, "no session bus; no program opened the folder".
                failed(error + QStringLiteral("; no program opened the folder"));
            }
        });
    });
}

void openFolderWithDesktopHandler(const QString& folder, std::function<void(bool opened)> answered)
{
    // Parented to the application, so the process object is freed at the latest when the
    // application is; otherwise answer() frees it.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // One answer, whichever of the process's signals comes first.
    auto answer = [process, answered = std::make_shared<std::function<void(bool)>>(std::move(answered))](bool opened) {
        if (auto once = std::exchange(*answered, {})) {
            once(opened);
        }
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [answer](QProcess::ProcessError error) {
        // Only FailedToStart answers here, because finished does not follow it; a crash is
        // answered by finished with CrashExit.
        if (error == QProcess::FailedToStart) {
            answer(false);
        }
    });
    QObject::connect(process, &QProcess::finished, process, [answer](int code, QProcess::ExitStatus status) {
        // Success needs a normal exit with code 0.
        answer(status == QProcess::NormalExit && code == 0);
    });
    // A file URL, so that no folder name is ever read as an option of the handler.
    process->start(QStringLiteral("xdg-open"), {QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)});
}

void showItemPropertiesInFileManager(const QString& path, std::function<void(const QString& error)> failed)
{
    if (path.isEmpty()) {
        return;
    }
    // No fallback here: a D-Bus failure goes straight to failed.
    callFileManager(QStringLiteral("ShowItemProperties"), path, std::move(failed));
}

} // namespace ambrix::platform
