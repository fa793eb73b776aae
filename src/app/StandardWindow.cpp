/*
 * Implements the standard top-level window. Escape, Ctrl+. and cancelOperation() close it only
 * while no sheet is showing. A closeEvent emits windowWillClose() before the base handling. A left
 * press on the background can hand the drag to the window system.
 */
#include "app/StandardWindow.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace ambrix {

StandardWindow::StandardWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
}

void StandardWindow::attachSheet(QDialog* sheet)
{
    if (!sheet) {
        return;
    }
    sheet_ = sheet;
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

QDialog* StandardWindow::attachedSheet() const
{
    // A sheet that was deleted (the QPointer goes null) or has finished and hidden counts as no
    // sheet.
    return sheet_ && sheet_->isVisible() ? sheet_.data() : nullptr;
}

void StandardWindow::cancelOperation()
{
    // With a sheet showing, nothing happens, so the sheet alone deals with the cancel.
    if (attachedSheet()) {
        return;
    }
    close();
}

void StandardWindow::keyPressEvent(QKeyEvent* event)
{
    const bool escape = event->key() == Qt::Key_Escape
        || (event->key() == Qt::Key_Period && event->modifiers().testFlag(Qt::ControlModifier));
    if (escape && !attachedSheet()) {
        close();
        event->accept();
        return;
    }
    // Other keys, and Escape while a sheet shows, go on to the base handling.
    QWidget::keyPressEvent(event);
}

void StandardWindow::closeEvent(QCloseEvent* event)
{
    emit windowWillClose();
    QWidget::closeEvent(event);
}

void StandardWindow::mousePressEvent(QMouseEvent* event)
{
    // startSystemMove() lets the window system carry the drag. The press is accepted either way,
    // so it never reaches a parent.
    if (movableByBackground_ && event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
    }
    event->accept();
}

} // namespace ambrix
