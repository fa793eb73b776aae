// The run of the uninstall window: what "Move to Trash" starts.
#include "uninstall/UninstallContentView.h"

#include "app/PaddedButton.h"
#include "app/StandardWindow.h"
#include "platform/bundle/BundleReader.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "uninstall/UninstallEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace ambrix {

namespace {

// Paths compared as the same bundle: links resolved where the bundle exists, since a process
// reports the real place it was started from.
QString comparablePath(const QString& path)
{
    // An empty path stays empty, so it never equals the empty path of an application with no
    // bundle path.
    if (path.isEmpty()) {
        return {};
    }
    // `canonicalFilePath` is empty for a path that does not exist. The path is then only
    // normalized: "/Applications/Foo.app/" becomes "/Applications/Foo.app".
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// What the outcome needs when the view has gone meanwhile (the window was closed during the
// removal): the success still rescans, the failure is still logged.
struct RemovalContext {
    AppIdentity app;
    // The number of items selected when the removal started. It goes into the failure log entry.
    int selectedCount = 0;
    std::function<void()> playTrashSound;
    std::function<void()> postScanApp;
    std::function<void(const QString&, LogLevel)> log;
};

} // namespace

// Nine categories count here. `remove` also counts any item whose kind is the application itself,
// whatever its category.
bool UninstallContentView::isRunningCheckCategory(Category category)
{
    switch (category) {
    case Category::application:
    case Category::appSupport:
    case Category::sandbox:
    case Category::groupContainer:
    case Category::httpStorage:
    case Category::webKit:
    case Category::appScript:
    case Category::preference:
    case Category::savedState:
        return true;
    default:
        return false;
    }
}

void UninstallContentView::setRemoving(bool removing)
{
    removeButton_->setText(removing ? QCoreApplication::translate("Uninstall", "Removing...")
                                    : QCoreApplication::translate("Uninstall", "Remove"));
}

QList<platform::RunningApplication> UninstallContentView::uniqueByProcessIdentifier(
    const QList<RunningApplication>& applications)
{
    QList<RunningApplication> unique;
    QSet<pid_t> seen;
    for (const RunningApplication& application : applications) {
        // Process identifiers below 1 are dropped. A repeated identifier keeps only its first
        // entry.
        if (application.processIdentifier < 1 || seen.contains(application.processIdentifier)) {
            continue;
        }
        seen.insert(application.processIdentifier);
        unique.append(application);
    }
    return unique;
}

QList<platform::RunningApplication> UninstallContentView::runningInstances() const
{
    // When the application has no bundle identifier, it is read from the bundle on disk. If that
    // also fails, only the path search at the end can find matches.
    const QString target = comparablePath(app_->url().toLocalFile());
    QString bundleId = app_->bundleId();
    if (bundleId.isEmpty()) {
        if (const auto info = platform::BundleReader::read(app_->url().toLocalFile())) {
            bundleId = info->bundleIdentifier();
        }
    }
    const QList<RunningApplication> running = platform::RunningApplications::shared().runningApplications();
    QList<RunningApplication> candidates;
    if (!bundleId.isEmpty()) {
        for (const RunningApplication& application : running) {
            if (application.bundleIdentifier == bundleId) {
                candidates.append(application);
            }
        }
    }
    QList<RunningApplication> matches;
    for (const RunningApplication& application : candidates) {
        if (!application.bundlePath.isEmpty() && comparablePath(application.bundlePath) == target) {
            matches.append(application);
        }
    }
    // The best match is the same bundle identifier at the same path.
    if (!matches.isEmpty()) {
        return uniqueByProcessIdentifier(matches);
    }
    // Otherwise any process with that bundle identifier counts, even one started from another copy
    // of the bundle.
    if (!candidates.isEmpty()) {
        return uniqueByProcessIdentifier(candidates);
    }
    // With no identifier match at all, processes are matched by bundle path alone.
    QList<RunningApplication> byPath;
    for (const RunningApplication& application : running) {
        if (!application.bundlePath.isEmpty() && comparablePath(application.bundlePath) == target) {
            byPath.append(application);
        }
    }
    return uniqueByProcessIdentifier(byPath);
}

void UninstallContentView::remove()
{
    // "Move to Trash" is ignored while a scan runs.
    if (isScanning_) {
        return;
    }
    setControlsEnabled(false);
    setRemoving(true);
    // The chosen items keep the list order of `items_`.
    QList<AppUninstallItem> chosen;
    for (const AppUninstallItem& item : std::as_const(items_)) {
        if (selectedItemIDs_.contains(item.id)) {
            chosen.append(item);
        }
    }
    const QList<RunningApplication> instances = runningInstances();
    const bool touchesRunningApp = std::any_of(chosen.begin(), chosen.end(), [](const AppUninstallItem& item) {
        return item.kind == AppUninstallItem::Kind::application || isRunningCheckCategory(item.category);
    });
    // The running-application question is asked only when the application is running and the
    // selection touches it. Otherwise the removal starts at once.
    if (!instances.isEmpty() && touchesRunningApp) {
        showRunningAppAlert(instances, chosen);
        return;
    }
    startRemoval(chosen);
}

void UninstallContentView::attachSheet(QMessageBox* sheet)
{
    sheet_ = sheet;
    // A StandardWindow presents the sheet itself. Any other window gets a window-modal dialog,
    // opened without blocking.
    if (auto* standard = qobject_cast<StandardWindow*>(window())) {
        standard->attachSheet(sheet);
    } else {
        sheet->setWindowModality(Qt::WindowModal);
        sheet->open();
    }
}

void UninstallContentView::showRunningAppAlert(const QList<RunningApplication>& instances,
                                               const QList<AppUninstallItem>& selection)
{
    // No alert is shown when the view is its own top-level window or has been closed.
    if (window() == this || isClosed_) {
        return;
    }
    auto* alert = new QMessageBox(window());
    alert->setIcon(QMessageBox::Warning);
    QImage picture = icon_;
    if (!picture.isNull()) {
        alert->setIconPixmap(QPixmap::fromImage(picture.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    alert->setText(QCoreApplication::translate("Uninstall", "%1 Is Running").arg(app_->shownName()));
    alert->setInformativeText(QCoreApplication::translate("Uninstall", "Force quitting may cause unsaved changes to be lost."));
    QPushButton* forceQuit = alert->addButton(QCoreApplication::translate("Uninstall", "Force Quit"), QMessageBox::AcceptRole);
    alert->addButton(QCoreApplication::translate("Uninstall", "Cancel"), QMessageBox::RejectRole);
    alert->setDefaultButton(forceQuit);
    // The alert deletes itself when closed. Its `finished` handler checks the weak view pointer
    // first.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<UninstallContentView> weak(this);
    QPointer<QPushButton> forceQuitButton(forceQuit);
    connect(alert, &QMessageBox::finished, this, [weak, alert, forceQuitButton, instances, selection](int) {
        if (!weak) {
            return;
        }
        // Force Quit counts only when that exact button was clicked. Cancel, Escape or closing the
        // alert all lead back to idle controls.
        const bool chosen = forceQuitButton && alert->clickedButton() == forceQuitButton;
        // The sheet pointer is cleared only if it still points at this alert and not at a newer
        // sheet.
        if (weak->sheet_ == alert) {
            weak->sheet_ = nullptr;
        }
        weak->handleRunningAppAlertResponse(chosen, instances, selection);
    });
    attachSheet(alert);
}

void UninstallContentView::restoreIdleControls()
{
    // Controls come back enabled unless a scan is running. The button's caption is reset as well.
    setControlsEnabled(!isScanning_);
    removeButton_->setEnabled(!isScanning_ && !selectedItemIDs_.isEmpty());
    setRemoving(false);
}

void UninstallContentView::handleRunningAppAlertResponse(bool forceQuit, const QList<RunningApplication>& instances,
                                                         const QList<AppUninstallItem>& selection)
{
    if (isClosed_) {
        return;
    }
    // Controls are disabled again before the quit begins, since the alert's answer is the only
    // thing that leads on to removal.
    if (forceQuit) {
        setControlsEnabled(false);
        setRemoving(true);
        forceQuitAndRemove(instances, selection);
        return;
    }
    restoreIdleControls();
}

void UninstallContentView::forceQuitAndRemove(const QList<RunningApplication>& instances,
                                              const QList<AppUninstallItem>& selection)
{
    platform::RunningApplications& running = platform::RunningApplications::shared();
    QList<pid_t> processIdentifiers;
    // Duplicates are removed and processes already ended are skipped. If none is left, nothing
    // needs quitting and the removal starts directly.
    for (const RunningApplication& application : uniqueByProcessIdentifier(instances)) {
        if (!running.isTerminated(application.processIdentifier)) {
            processIdentifiers.append(application.processIdentifier);
        }
    }
    if (processIdentifiers.isEmpty()) {
        startRemoval(selection);
        return;
    }
    // Every remaining process is sent a forced termination before the wait begins.
    for (const pid_t pid : std::as_const(processIdentifiers)) {
        running.forceTerminate(pid);
    }
    // Waits up to 8 seconds and checks every 0.2 seconds, which is at most about 40 checks.
    waitForTermination(processIdentifiers, selection, forceQuitLimit, forceQuitInterval);
}

void UninstallContentView::waitForTermination(const QList<pid_t>& processIdentifiers,
                                              const QList<AppUninstallItem>& selection, double limit, double interval)
{
    QSet<pid_t> waiting;
    for (const pid_t pid : processIdentifiers) {
        if (pid > 0) {
            waiting.insert(pid);
        }
    }
    // No valid identifier to wait for counts as terminated at once.
    if (waiting.isEmpty()) {
        continueAfterWait(true, selection);
        return;
    }
    // The deadline is on the monotonic clock: a change of the wall time cannot stretch the wait.
    const double deadline = platform::Clock::current().mediaTime() + limit;
    QPointer<UninstallContentView> weak(this);
    // The first check runs on a later turn of the main queue, not during this call.
    platform::DispatchQueue::main().async([weak, waiting, selection, deadline, interval] {
        if (weak) {
            weak->pollTermination(waiting, selection, deadline, interval);
        }
    });
}

void UninstallContentView::pollTermination(QSet<pid_t> processIdentifiers, QList<AppUninstallItem> selection,
                                           double deadline, double interval)
{
    // A process is still running only while it appears in the system's current list.
    QSet<pid_t> stillRunning;
    for (const RunningApplication& application : platform::RunningApplications::shared().runningApplications()) {
        if (processIdentifiers.contains(application.processIdentifier)) {
            stillRunning.insert(application.processIdentifier);
        }
    }
    if (stillRunning.isEmpty()) {
        continueAfterWait(true, selection);
        return;
    }
    // Running processes are checked before the deadline. If the last one ends just at the
    // deadline, that still counts as terminated.
    if (platform::Clock::current().mediaTime() >= deadline) {
        continueAfterWait(false, selection);
        return;
    }
    QPointer<UninstallContentView> weak(this);
    // Each later check is scheduled `interval` seconds after this one and carries the same
    // deadline.
    platform::DispatchQueue::main().asyncAfter(interval, [weak, processIdentifiers, selection, deadline, interval] {
        if (weak) {
            weak->pollTermination(processIdentifiers, selection, deadline, interval);
        }
    });
}

void UninstallContentView::continueAfterWait(bool terminated, const QList<AppUninstallItem>& selection)
{
    if (isClosed_) {
        return;
    }
    // A timeout does not end the run. On a later turn, `recheckAfterWaitTimeout` looks again at
    // what is running.
    if (terminated) {
        startRemoval(selection);
        return;
    }
    QPointer<UninstallContentView> weak(this);
    platform::DispatchQueue::main().async([weak, selection] {
        if (weak && !weak->isClosed_) {
            weak->recheckAfterWaitTimeout(selection);
        }
    });
}

void UninstallContentView::recheckAfterWaitTimeout(const QList<AppUninstallItem>& selection)
{
    // Controls are restored first. If the application is still found, the alert is asked again;
    // otherwise removal goes ahead, with the controls disabled once more.
    restoreIdleControls();
    const QList<RunningApplication> instances = runningInstances();
    if (!instances.isEmpty()) {
        showRunningAppAlert(instances, selection);
        return;
    }
    setControlsEnabled(false);
    setRemoving(true);
    startRemoval(selection);
}

void UninstallContentView::startRemoval(const QList<AppUninstallItem>& selection)
{
    QPointer<UninstallContentView> weak(this);
    // The context copies the identity, the selected count and the environment callbacks. The
    // outcome can then still be reported after the view has been destroyed.
    RemovalContext context{identity_, int(selectedItemIDs_.size()), environment_.playTrashSound, environment_.postScanApp,
                           environment_.log};
    // The remove function is copied so the background closure needs nothing from the view. The
    // failures come back on the main queue.
    auto remove = environment_.remove;
    environment_.runRemoval([weak, selection, context, remove] {
        const QList<AppUninstallFailure> failures = remove(selection);
        platform::DispatchQueue::main().async([weak, selection, context, failures] {
            if (weak) {
                weak->finishRemoval(failures, selection);
                return;
            }
            // The window and its view are gone: the outcome still reaches the launcher and the log.
            if (failures.isEmpty()) {
                if (context.playTrashSound) {
                    context.playTrashSound();
                }
                if (context.postScanApp) {
                    context.postScanApp();
                }
            } else if (context.log) {
                context.log(removalFailureEntry(context.app, context.selectedCount, failures), LogLevel::error);
            }
        });
    });
}

void UninstallContentView::finishRemoval(const QList<AppUninstallFailure>& failures,
                                         const QList<AppUninstallItem>& selection)
{
    // An empty failure list is success: the trash sound plays, the window closes and the launcher
    // is asked to rescan the application.
    if (failures.isEmpty()) {
        if (environment_.playTrashSound) {
            environment_.playTrashSound();
        }
        if (window() != this) {
            window()->close();
        }
        if (environment_.postScanApp) {
            environment_.postScanApp();
        }
        return;
    }
    // Every failed run is logged, even once the view is closed. Only the alert and the list update
    // are skipped then.
    if (environment_.log) {
        environment_.log(removalFailureEntry(identity_, int(selectedItemIDs_.size()), failures), LogLevel::error);
    }
    if (isClosed_) {
        return;
    }
    // The list is narrowed to what is still on disk before the alert appears, so the list behind
    // the alert is already up to date.
    keepFailedItems(selection, failures);
    // "the file manager": the desktop's own, whichever it is.
    const char* failureText = failures.size() == 1
        ? "%d item could not be removed. Please try again or remove it manually in the file manager."
        : "%d items could not be removed. Please try again or remove them manually in the file manager.";
    // The count is put in by text replacement rather than `arg`. For example, 3 failures gives "3
    // items could not be removed…".
    showFailureAlert(QCoreApplication::translate("Uninstall", failureText)
                         .replace(QStringLiteral("%d"), QString::number(failures.size())));
    restoreIdleControls();
}

void UninstallContentView::keepFailedItems(const QList<AppUninstallItem>& selection,
                                           const QList<AppUninstallFailure>& failures)
{
    QSet<QUuid> chosen;
    for (const AppUninstallItem& item : selection) {
        chosen.insert(item.id);
    }
    QSet<QUuid> failed;
    for (const AppUninstallFailure& failure : failures) {
        failed.insert(failure.item.id);
    }
    QList<AppUninstallItem> kept;
    for (const AppUninstallItem& item : std::as_const(items_)) {
        // An item stays if it was not chosen or if its removal failed. For example, with items A,
        // B and C, where A and B were chosen and B failed, B and C stay.
        if (!chosen.contains(item.id) || failed.contains(item.id)) {
            kept.append(item);
        }
    }
    items_ = kept;
    // Only the failed items start selected again, so a second "Move to Trash" retries just those.
    selectedItemIDs_.clear();
    for (const AppUninstallItem& item : std::as_const(items_)) {
        if (failed.contains(item.id)) {
            selectedItemIDs_.insert(item.id);
        }
    }
    // All categories are expanded so that the failed items are visible.
    collapsedCategories_.clear();
    reloadRows();
    updateSummary();
}

void UninstallContentView::showFailureAlert(const QString& message)
{
    // No alert is shown after the view closes, or when the view has no separate window to hold it.
    if (isClosed_ || window() == this) {
        return;
    }
    auto* alert = new QMessageBox(window());
    alert->setIcon(QMessageBox::Warning);
    alert->setText(QCoreApplication::translate("Uninstall", "Uninstall Failed"));
    alert->setInformativeText(message);
    alert->addButton(QCoreApplication::translate("Uninstall", "OK"), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    attachSheet(alert);
}

QString UninstallContentView::describeFailure(int index, const AppUninstallFailure& failure)
{
    // Numbers from 1: index 0 is written "#1". The error adds its own fields at the end.
    return u'#' + QString::number(index + 1) + QStringLiteral(" name=") + failure.item.name
        + QStringLiteral(" category=") + AppUninstallItem::caseName(failure.item.category) + QStringLiteral(" kind=")
        + AppUninstallItem::caseName(failure.item.kind) + QStringLiteral(" path=") + failure.item.path()
        + failure.error.logFields();
}

QString UninstallContentView::removalFailureEntry(const AppIdentity& app, int selectedCount,
                                                  const QList<AppUninstallFailure>& failures)
{
    // One header line followed by one line per failure, so a single log entry holds the whole run.
    QString entry = QStringLiteral("Uninstall failed app=") + app.shownName() + QStringLiteral(" bundleId=") + app.bundleId
        + QStringLiteral(" selectedCount=") + QString::number(selectedCount) + QStringLiteral(" failureCount=")
        + QString::number(failures.size());
    for (int index = 0; index < failures.size(); ++index) {
        entry += u'\n' + describeFailure(index, failures[index]);
    }
    return entry;
}

} // namespace ambrix
