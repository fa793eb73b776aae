#include "grid/LaunchpadContentView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace ambrix {

LaunchpadContentView::LaunchpadContentView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void LaunchpadContentView::requestApplicationRescan()
{
    ++rescanRequests_;
}

void LaunchpadContentView::updateGridLayout()
{
    ++gridLayouts_;
}

void LaunchpadContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QFont font = painter.font();
    font.setPixelSize(qMax(24, height() / 12));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(QColor(235, 238, 245));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Ambrix"));
}

void LaunchpadContentView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit dismissRequested();
    }
}

void LaunchpadContentView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit dismissRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace ambrix
