#pragma once

#include "catalog/LaunchpadApp.h"
#include "platform/system/RunningApplications.h"
#include "uninstall/AppUninstallItem.h"
#include "uninstall/AppUninstallManager.h"

#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;

class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace ambrix {

class AppUninstallItemRowView;
class ElidedLabel;
class PaddedButton;
class UninstallCategoryHeaderView;
struct UninstallEnvironment;

// The whole content of the uninstall window: the application (icon, name, size of what is
// selected), its bundle and related files grouped by category with check boxes, and the footer
// with "All", "Cancel" and "Move to Trash". The scan runs off the main thread as soon as the
// view exists; what "Move to Trash" starts is the run (running-application check, forced quit,
// removal, outcome). Main thread only.
class UninstallContentView : public QWidget {
    Q_OBJECT

public:
    using Category = AppUninstallItem::Category;
    using RunningApplication = platform::RunningApplication;

    UninstallContentView(LaunchpadAppPtr app, QImage icon, QList<AppUninstallItem> items,
                         UninstallEnvironment& environment, QWidget* parent = nullptr);
    ~UninstallContentView() override;

    // The window closed: nothing further happens in this view.
    void tearDown();

    void toggleAll();
    void cancel();
    void remove();

    void startScan();
    void applyScanResult(const QList<AppUninstallItem>& result);
    void reloadRows();
    void updateSummary();
    void setControlsEnabled(bool enabled);
    qint64 selectedTotalSize() const;
    Qt::CheckState selectionState(const QList<AppUninstallItem>& categoryItems) const;
    void toggleCategoryCollapsed(Category category);
    void setCategorySelected(Category category, bool selected);
    void setItemSelected(const QUuid& id, bool selected);
    void addAliasNotice();

    // ---- the run ----
    // Categories whose selection makes a running application a question.
    static bool isRunningCheckCategory(Category category);
    static constexpr double forceQuitLimit = 8.0;
    static constexpr double forceQuitInterval = 0.2;
    // The lines the application's name in the header wraps onto before it is cut.
    static constexpr int titleLineCount = 3;

    void setRemoving(bool removing);
    QList<RunningApplication> runningInstances() const;
    static QList<RunningApplication> uniqueByProcessIdentifier(const QList<RunningApplication>& applications);
    void showRunningAppAlert(const QList<RunningApplication>& instances, const QList<AppUninstallItem>& selection);
    void handleRunningAppAlertResponse(bool forceQuit, const QList<RunningApplication>& instances,
                                       const QList<AppUninstallItem>& selection);
    void forceQuitAndRemove(const QList<RunningApplication>& instances, const QList<AppUninstallItem>& selection);
    void waitForTermination(const QList<pid_t>& processIdentifiers, const QList<AppUninstallItem>& selection,
                            double limit, double interval);
    void continueAfterWait(bool terminated, const QList<AppUninstallItem>& selection);
    void recheckAfterWaitTimeout(const QList<AppUninstallItem>& selection);
    void startRemoval(const QList<AppUninstallItem>& selection);
    void finishRemoval(const QList<AppUninstallFailure>& failures, const QList<AppUninstallItem>& selection);
    void keepFailedItems(const QList<AppUninstallItem>& selection, const QList<AppUninstallFailure>& failures);
    void showFailureAlert(const QString& message);
    // The one file-log entry of a failed run, and one line of it.
    static QString removalFailureEntry(const AppIdentity& app, int selectedCount,
                                       const QList<AppUninstallFailure>& failures);
    static QString describeFailure(int index, const AppUninstallFailure& failure);

    // ---- what tests and the window read ----
    const LaunchpadAppPtr& app() const { return app_; }
    const QList<AppUninstallItem>& items() const { return items_; }
    const QSet<QUuid>& selectedItemIDs() const { return selectedItemIDs_; }
    const QSet<Category>& collapsedCategories() const { return collapsedCategories_; }
    bool isScanning() const { return isScanning_; }
    bool isClosed() const { return isClosed_; }
    QCheckBox* allCheckbox() const { return allCheckbox_; }
    PaddedButton* cancelButton() const { return cancelButton_; }
    PaddedButton* removeButton() const { return removeButton_; }
    ElidedLabel* titleLabel() const { return titleLabel_; }
    QLabel* sizeLabel() const { return sizeLabel_; }
    QProgressBar* loadingIndicator() const { return loadingIndicator_; }
    QLabel* aliasNotice() const { return aliasNotice_; }
    QScrollArea* scrollView() const { return scrollView_; }
    const QList<UninstallCategoryHeaderView*>& headerViews() const { return headers_; }
    // The rows of every category, collapsed ones included, in list order.
    const QList<AppUninstallItemRowView*>& rowViews() const { return rows_; }
    QList<QWidget*> categoryStacks() const { return stacks_; }
    // The sheet shown now, if any.
    QMessageBox* currentSheet() const { return sheet_; }

private:
    void restoreIdleControls();
    void keepFocusOutOfTheList();
    void pollTermination(QSet<pid_t> processIdentifiers, QList<AppUninstallItem> selection, double deadline,
                         double interval);
    void attachSheet(QMessageBox* sheet);

    LaunchpadAppPtr app_;
    AppIdentity identity_;
    QImage icon_;
    QList<AppUninstallItem> items_;
    QSet<QUuid> selectedItemIDs_;
    QSet<Category> collapsedCategories_;
    bool isScanning_ = false;
    bool isClosed_ = false;
    UninstallEnvironment& environment_;

    QLabel* appIconView_;
    ElidedLabel* titleLabel_;
    QLabel* sizeLabel_;
    QScrollArea* scrollView_;
    QWidget* rowsStackView_;
    QVBoxLayout* rowsLayout_;
    QProgressBar* loadingIndicator_;
    QCheckBox* allCheckbox_;
    PaddedButton* cancelButton_;
    PaddedButton* removeButton_;
    QLabel* aliasNotice_ = nullptr;
    QList<UninstallCategoryHeaderView*> headers_;
    QList<AppUninstallItemRowView*> rows_;
    QList<QWidget*> stacks_;
    QPointer<QMessageBox> sheet_;
};

} // namespace ambrix
