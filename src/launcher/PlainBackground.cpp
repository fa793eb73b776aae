/*
 * PlainBackground makes its view on the given parent, hands it out and deletes it on destruction.
 * Refreshing only counts calls.
 */
#include "launcher/PlainBackground.h"

#include <QLinearGradient>
#include <QPainter>

namespace ambrix {

PlainBackgroundView::PlainBackgroundView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LaunchpadBackground"));
    // The gradient fills the whole rect, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlainBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient backdrop(0, 0, 0, height());
    backdrop.setColorAt(0.0, QColor(28, 32, 44));
    backdrop.setColorAt(1.0, QColor(12, 14, 20));
    painter.fillRect(rect(), backdrop);
}

PlainBackground::PlainBackground(QWidget* parent) : view_(new PlainBackgroundView(parent)) {}

PlainBackground::~PlainBackground()
{
    // The pointer is null once the parent has deleted the view, and deleting null does nothing.
    delete view_.data();
}

void PlainBackground::refreshBackground(bool)
{
    ++refreshes_;
}

} // namespace ambrix
