#include "launcher/AlwaysKeyPanel.h"

#include "platform/anim/Transaction.h"

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace ambrix {

// Paints the panel's two views as their layers present them. It lets every click through to the
// live views below it.
class PanelLayerView final : public QWidget {
public:
    explicit PanelLayerView(AlwaysKeyPanel& panel) : QWidget(&panel), panel_(panel)
    {
        setObjectName(QStringLiteral("LaunchpadLayers"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Paints every pixel itself (clearing first), so nothing below is painted under it.
        setAttribute(Qt::WA_OpaquePaintEvent);
        hide();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(event->rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawLayer(painter, panel_.backgroundLayer().presentation(), panel_.backgroundView());
        drawLayer(painter, panel_.contentLayer().presentation(), panel_.contentView());
    }

private:
    // The view painted afresh with the layer's opacity and transform: what it shows now, at the
    // cost of its own painting (a picture or two per tile), not of a full-screen copy.
    void drawLayer(QPainter& painter, const platform::LayerState& state, QWidget* view)
    {
        if (!view || view->size().isEmpty()) {
            return;
        }
        const double opacity = panel_.blendsOpacity() ? std::clamp(state.opacity, 0.0, 1.0) : 1.0;
        if (opacity <= 0.0) {
            return;
        }
        painter.save();
        painter.setOpacity(opacity);
        painter.setTransform(state.matrixToParent());
        painter.translate(state.bounds.topLeft());
        view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.restore();
    }

    AlwaysKeyPanel& panel_;
};

AlwaysKeyPanel::AlwaysKeyPanel(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool)
{
    // Qt settles part of its text rendering when the process makes its first pixmap: text drawn
    // before that (the search field's placeholder in the first frames, which paint straight into
    // the window) is antialiased a little differently for as long as the program runs. One is
    // made now, so the launcher's text looks as it always has.
    static const bool textSettled = [] {
        QPixmap first(1, 1);
        first.fill(Qt::transparent);
        return true;
    }();
    Q_UNUSED(textSettled);
    setObjectName(QStringLiteral("LaunchpadPanel"));
    setWindowTitle(QStringLiteral("Ambrix"));
    setAttribute(Qt::WA_NoSystemBackground);
    // Above the two views; views added later (the toast overlay) stay above it.
    layerView_ = new PanelLayerView(*this);
    const auto repaint = [this] {
        if (layerView_->isVisible()) {
            layerView_->update();
        }
    };
    backgroundLayer_.setNeedsDisplayHandler(repaint);
    contentLayer_.setNeedsDisplayHandler(repaint);
}

AlwaysKeyPanel::~AlwaysKeyPanel()
{
    // The layers outlive nothing they call back into.
    backgroundLayer_.setNeedsDisplayHandler({});
    contentLayer_.setNeedsDisplayHandler({});
}

void AlwaysKeyPanel::setBackgroundView(QWidget* view)
{
    backgroundView_ = view;
    if (view) {
        view->setParent(this);
        view->lower();
        view->show();
    }
    layerView_->raise();
    fitViews();
}

void AlwaysKeyPanel::setContentView(QWidget* view)
{
    contentView_ = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    layerView_->raise();
    fitViews();
}

void AlwaysKeyPanel::setBlendsOpacity(bool blends)
{
    if (blendsOpacity_ != blends) {
        blendsOpacity_ = blends;
        layerView_->update();
    }
}

bool AlwaysKeyPanel::isPaintingThroughLayers() const
{
    return !layerView_->isHidden();
}

bool AlwaysKeyPanel::needsLayerView() const
{
    const auto atRest = [](const platform::Layer& layer) {
        return !layer.hasAnimations() && layer.model().opacity >= 1.0 && layer.model().transform.isIdentity();
    };
    return !atRest(backgroundLayer_) || !atRest(contentLayer_);
}

void AlwaysKeyPanel::updatePresentation()
{
    if (needsLayerView()) {
        if (layerView_->isHidden()) {
            layerView_->show();
        }
        layerView_->update();
        return;
    }
    if (!layerView_->isHidden()) {
        layerView_->hide();
    }
}

void AlwaysKeyPanel::closeEvent(QCloseEvent* event)
{
    // A close from the window manager (Alt+F4) would unmap the panel behind its controller's back,
    // skipping what a hide does, so it becomes a dismissal. A close from inside the program is
    // the application quitting (Qt closes every window first and gives up quitting if one
    // refuses), so that one is taken.
    if (!event->spontaneous()) {
        event->accept();
        return;
    }
    event->ignore();
    emit closeRequested();
}

void AlwaysKeyPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitViews();
}

void AlwaysKeyPanel::fitViews()
{
    const QRect area = rect();
    for (QWidget* view : {backgroundView_.data(), contentView_.data(), static_cast<QWidget*>(layerView_)}) {
        if (view) {
            view->setGeometry(area);
        }
    }
    // The layers cover the panel; the content scales about its middle.
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    for (platform::Layer* layer : {&backgroundLayer_, &contentLayer_}) {
        layer->setBounds(QRectF(QPointF(0, 0), QSizeF(area.size())));
        layer->setAnchorPoint(QPointF(0.5, 0.5));
        layer->setPosition(QRectF(area).center());
    }
}

} // namespace ambrix
