/*
 * Keeps the glass's opacity, corner radius and tint on a layer and repaints whenever the layer
 * asks for display, drawing the presented values. Each setter changes the model value in a
 * transaction with actions disabled, so it takes effect without an implicit animation. The content
 * view is owned, kept filling the glass on resize, and deleted when replaced.
 */
#include "controls/GlassEffectView.h"

#include "app/GlassPainter.h"
#include "platform/anim/Transaction.h"

#include <QPainter>

namespace ambrix {

GlassEffectView::GlassEffectView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    layer_.setOpacity(1.0);
    layer_.setNeedsDisplayHandler([this] { update(); });
}

void GlassEffectView::setAlpha(double alpha)
{
    // A running opacity animation would otherwise keep presenting its own values over the new
    // model opacity.
    layer_.removeAnimation(QStringLiteral("opacity"));
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    layer_.setOpacity(alpha);
}

void GlassEffectView::setCornerRadius(qreal radius)
{
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    layer_.setCornerRadius(radius);
}

void GlassEffectView::setTintColor(const QColor& tint)
{
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    layer_.setBackgroundColor(tint);
}

void GlassEffectView::setContentView(QWidget* view)
{
    if (contentView_ == view) {
        return;
    }
    // contentView_ is a QPointer, so a view already destroyed elsewhere reads as null here and
    // nothing is deleted twice.
    delete contentView_;
    contentView_ = view;
    if (view) {
        view->setParent(this);
        view->setGeometry(rect());
        view->show();
    }
}

void GlassEffectView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (contentView_) {
        contentView_->setGeometry(rect());
    }
}

void GlassEffectView::paintEvent(QPaintEvent*)
{
    const platform::LayerState shown = layer_.presentation();
    if (shown.opacity <= 0.0 || width() <= 0 || height() <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setOpacity(std::min(1.0, shown.opacity));
    // The corner radius is capped at half the shorter side, so a 100 by 20 glass with radius 16
    // draws with 10.
    const qreal radius = std::min<qreal>(shown.cornerRadius, std::min(width(), height()) / 2.0);
    const QColor tint = shown.backgroundColor.isValid() ? shown.backgroundColor : QColor(Qt::transparent);
    GlassPainter::paint(painter, GlassPainter::roundedRect(QRectF(rect()), radius), tint);
}

} // namespace ambrix
