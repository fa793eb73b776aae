/*
 * Opens the catalogue's store lazily and turns an open failure into a queued fatal alert followed
 * by termination. container() opens only once, guarded by loaded_, so a failed open is never
 * retried and each later call returns the same store or null. reportFailure logs one error line,
 * builds the alert from alertDetails and userInfoDescription, and queues the alert and then
 * termination on the main queue. reportUnreadable reuses it only when a store exists. The
 * Environment supplies the path and the alert, quit and notice hooks, so tests can replace them.
 */
#include "catalog/PersistenceController.h"

#include "app/Localized.h"
#include "app/LogManager.h"
#include "app/ToastManager.h"
#include "catalog/CatalogSchema.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/files/StandardPaths.h"
#include "platform/store/Store.h"
#include "platform/ui/KeepInFront.h"
#include "platform/ui/WindowLevel.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace ambrix {

PersistenceController::Environment PersistenceController::systemEnvironment()
{
    Environment environment;
    environment.storePath = defaultStorePath();
    environment.presentAlert = [](const FatalAlert& alert) {
        QMessageBox box(QMessageBox::Critical, QString(), alert.messageText);
        box.setInformativeText(alert.informativeText);
        box.addButton(alert.buttonTitle, QMessageBox::AcceptRole);
        box.setWindowModality(Qt::ApplicationModal);
        // At the level of the windows that stay above the launcher, so that a window manager
        // keeps it in the launcher's layer, and raised over any window of ours that shows later.
        // Being a dialog without a parent, it is also transient for the whole program, which
        // window managers stack above the program's other windows.
        platform::setWindowLevel(&box, platform::WindowLevel::aboveLauncher);
        const platform::KeepInFront front(box);
        box.exec();
    };
    // Leaves the event loop with status 1 once the alert returns, however it was closed.
    environment.terminate = [] { QCoreApplication::exit(1); };
    // Stays until it is closed: a start at login keeps the launcher hidden.
    environment.tell = [](const QString& notice) { ToastManager::shared().showToast(ToastType::warning, notice); };
    return environment;
}

QString PersistenceController::defaultStorePath()
{
    const QString support = platform::StandardPaths::applicationSupport();
    if (support.isEmpty()) {
        return {};
    }
    // Both placeholders take the container name, so a support folder S gives
    // "S/Ambrix/Ambrix.sqlite".
    return QStringLiteral("%1/%2/%2.sqlite").arg(support, QLatin1String(containerName));
}

PersistenceController& PersistenceController::shared()
{
    // Never deleted, so the reference stays valid for every caller until the process ends.
    static PersistenceController* controller = new PersistenceController(systemEnvironment());
    return *controller;
}

PersistenceController::PersistenceController(Environment environment) : environment_(std::move(environment)) {}

std::shared_ptr<platform::Store> PersistenceController::container()
{
    if (loaded_) {
        return store_;
    }
    // Set before the open is tried, so a failure is reported once and later calls return the
    // stored result, null included.
    loaded_ = true;
    platform::StoreError error;
    // An empty path skips the open and yields a cannotOpen error, which the alert details show as
    // "Store Path: nil".
    if (environment_.storePath.isEmpty()) {
        error = platform::StoreError::make(platform::StoreErrorCode::cannotOpen,
                                           QStringLiteral("There is no folder for the store"));
    } else {
        platform::StoreConfiguration configuration;
        configuration.path = environment_.storePath;
        configuration.migrations = CatalogSchema::migrations();
        configuration.faults = environment_.faults;
        store_ = platform::Store::open(configuration, &error);
    }
    // A successful open from a leftover copy is told only when a tell hook exists; a failed open
    // goes to the alert path instead.
    if (!store_) {
        reportFailure(error);
    } else if (const QString copy = store_->openedFromCopy(); !copy.isEmpty() && environment_.tell) {
        // The store's own line names both files in the log.
        environment_.tell(localized("The store file was missing; the arrangement was opened from the copy %1 that "
                                    "Ambrix kept",
                                    "Toast")
                              .arg(QFileInfo(copy).fileName()));
    }
    return store_;
}

void PersistenceController::reportUnreadable(const platform::StoreError& error)
{
    // A store that never opened was already reported by container(), so reporting again would
    // queue a second alert.
    if (store_) {
        reportFailure(error);
    }
}

void PersistenceController::closeStore()
{
    if (store_) {
        store_->close();
    }
}

QString PersistenceController::userInfoDescription(const platform::StoreError& error)
{
    return QStringLiteral("{codeName = %1; sqliteCode = %2; message = \"%3\"}")
        .arg(error.codeName())
        .arg(error.sqliteCode)
        .arg(error.message);
}

QString PersistenceController::alertDetails(const QString& storePath, const platform::StoreError& error)
{
    // The code line shows the store error code's integer value, while the UserInfo line repeats
    // the code name, the SQLite code and the message.
    const QStringList lines = {
        QStringLiteral("Store Path: ") + (storePath.isEmpty() ? QStringLiteral("nil") : storePath),
        QStringLiteral("Domain: ") + QLatin1String(errorDomain),
        QStringLiteral("Code: ") + QString::number(static_cast<int>(error.code)),
        QStringLiteral("Description: ") + error.message,
        QStringLiteral("UserInfo: ") + userInfoDescription(error),
    };
    return lines.join(QLatin1Char('\n'));
}

void PersistenceController::reportFailure(const platform::StoreError& error)
{
    LogManager::shared().log(
        QStringLiteral("Unresolved error %1, %2").arg(error.description(), userInfoDescription(error)), LogLevel::error);
    const FatalAlert alert{localized("Database Initialization Failed", "CoreData init failed alert title"),
                           alertDetails(environment_.storePath, error), localized("Quit", "Button")};
    // Queued, so that whatever first asked for the store gets its answer and returns first.
    platform::DispatchQueue::main().async(
        [alert, present = environment_.presentAlert, terminate = environment_.terminate] {
            // Each hook may be null; without presentAlert the application still terminates, and
            // without terminate it keeps running with no store.
            if (present) {
                present(alert);
            }
            if (terminate) {
                terminate();
            }
        });
}

} // namespace ambrix
