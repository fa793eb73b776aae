#pragma once

#include <QPointer>
#include <QWidget>

class QDialog;

namespace ambrix {

// A top-level window that closes on Escape (and Ctrl+.) while no sheet is attached; with a sheet
// attached the key goes on to the sheet, and the window stays. The preferences, uninstall and
// permissions windows are built on it. Closing, by any means, emits windowWillClose() first,
// which the window's controller handles. Main thread only.
class StandardWindow : public QWidget {
    Q_OBJECT

public:
    explicit StandardWindow(QWidget* parent = nullptr);

    // A dialog shown as this window's sheet: window-modal, on top of it, until it finishes.
    void attachSheet(QDialog* sheet);
    // The sheet shown now, if any.
    QDialog* attachedSheet() const;

    // Dragging the window's background (what its content lets through) moves the window.
    void setMovableByWindowBackground(bool movable) { movableByBackground_ = movable; }

    // The Escape action.
    void cancelOperation();

signals:
    void windowWillClose();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<QDialog> sheet_;
    bool movableByBackground_ = false;
};

} // namespace ambrix
