#pragma once

#include "grid/SelectionRules.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QKeyEvent;

namespace ambrix {

class LaunchpadContentView;
class LaunchpadGroupView;

// The grid's keyboard: type-to-search, the Ctrl shortcuts (Command's place on Linux), the arrow
// keys' selection across pages, in the sheet and in an opened folder, Return, the Escape chain
// and the uninstall mode shown while Alt (Option's place) is held. It sees every key of the
// application before its widgets do, like a local event monitor, and keeps the selection: the
// highlighted cell and its group identifier (which finds the cell again after a rebuild).
class GridKeyboard : public QObject {
    Q_OBJECT

public:
    explicit GridKeyboard(LaunchpadContentView& view);
    ~GridKeyboard() override;

    LaunchpadGroupView* activeIconView() const { return activeIconView_; }
    const QString& activeGroupId() const { return activeGroupId_; }
    // The cells the arrow keys move among: the opened folder's, or those on screen.
    QList<LaunchpadGroupView*> navigableGroupViews() const;
    void selectGroupView(LaunchpadGroupView* cell, bool scrollToVisible);
    // Drops every cell's highlight and the selection.
    void clearSelection();
    // After a rebuild: the same cell (or group) selected again, the first result while searching.
    void restoreSelection();
    bool moveSelection(SelectionDirection direction);
    bool activateSelection();
    // The key monitor: whether the key press was consumed.
    bool handleKeyDown(QKeyEvent* event);
    // The modifier monitor: `optionHeld` after the change.
    void handleFlagsChanged(bool optionHeld);
    // Uninstall mode shown only while Alt is held.
    bool isOptionUninstallModeActive() const { return isOptionUninstallModeActive_; }
    // However uninstall mode ends, a later modifier change must not end another one.
    void forgetOptionUninstallMode() { isOptionUninstallModeActive_ = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool shouldHandleKeyEvent(QObject* target) const;
    bool shouldStartTypeToSearch(QKeyEvent* event) const;
    void runEscapeChain();
    bool scrollFolderByOneRow(SelectionDirection direction);
    void scrollSelectionIntoView(LaunchpadGroupView* cell);
    void clearHighlights(LaunchpadGroupView* except);

    LaunchpadContentView& view_;
    QPointer<LaunchpadGroupView> activeIconView_;
    QString activeGroupId_;
    bool isOptionUninstallModeActive_ = false;
};

} // namespace ambrix
