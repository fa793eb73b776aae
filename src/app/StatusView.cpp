/*
 * Turns a StatusViewType into a placard of an icon above a one-line title. The type decides the
 * icon name, title and tint for each kind. applyType() loads the image and tint, keeps the full
 * title and calls relayout(), which also runs on every resize. relayout() measures the untruncated
 * title and asks layoutFor() for frames in y-up coordinates. It flips those frames into Qt's
 * y-down space with the view's height, then elides the title when its frame came out narrower than
 * the text.
 */
#include "app/StatusView.h"

#include "app/AssetCatalog.h"
#include "platform/ui/FlippedGeometry.h"
#include "app/ImageView.h"
#include "app/LaunchpadConfig.h"
#include "app/Localized.h"

#include <QFontMetricsF>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace ambrix {

StatusViewType StatusViewType::custom(QString iconName, QString title, QString message)
{
    StatusViewType type(Kind::custom);
    type.iconName_ = std::move(iconName);
    type.title_ = std::move(title);
    type.message_ = std::move(message);
    return type;
}

QString StatusViewType::iconName() const
{
    switch (kind_) {
    case Kind::custom: return iconName_;
    case Kind::loading: return QStringLiteral("Loading");
    case Kind::searchNoResult: return QStringLiteral("SearchEmpty");
    case Kind::noPermission: return QStringLiteral("lock");
    case Kind::networkError: return QStringLiteral("wifi.slash");
    }
    // Reached only for a kind outside the enum.
    return QString();
}

QString StatusViewType::title() const
{
    switch (kind_) {
    case Kind::custom: return title_;
    case Kind::loading: return localized("Initializing", "Loading");
    case Kind::searchNoResult: return localized("No Results", "Search");
    case Kind::noPermission: return QStringLiteral("权限不足");
    case Kind::networkError: return QStringLiteral("网络错误");
    }
    return QString();
}

std::optional<QColor> StatusViewType::iconTint() const
{
    // The tint is given only when no asset image of that name exists, that is, when the icon is
    // drawn from a system symbol.
    if ((kind_ == Kind::noPermission || kind_ == Kind::networkError) && !AssetCatalog::hasImage(iconName())) {
        return QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.6f);
    }
    return std::nullopt;
}

bool operator==(const StatusViewType& a, const StatusViewType& b)
{
    if (a.kind_ != b.kind_) {
        return false;
    }
    // Built-in kinds carry no strings, so the kind alone decides equality.
    if (a.kind_ != StatusViewType::Kind::custom) {
        return true;
    }
    return a.iconName_ == b.iconName_ && a.title_ == b.title_ && a.message_ == b.message_;
}

StatusViewLayout StatusView::layoutFor(const QSizeF& bounds, const QSizeF& labelNaturalSize)
{
    StatusViewLayout layout;
    // Example: bounds 400×300 and label 200×30 give blockHeight 120+16+30 = 166 and blockTop
    // 150+83 = 233. The image then sits at x 140, y 113, and the label's top is 113−16 = 97, so it
    // sits at x 100, y 67, below the image in y-up terms. A zero label width or zero bounds width
    // is raised to 1.
    const qreal labelWidth = std::clamp<qreal>(labelNaturalSize.width(), 1.0, std::max<qreal>(1.0, bounds.width()));
    const qreal labelHeight = labelNaturalSize.height();
    layout.blockHeight = imageSide + imageLabelGap + labelHeight;
    // blockTop is the upper edge of the block in y-up coordinates: the centre plus half the
    // block's height.
    layout.blockTop = bounds.height() / 2.0 + layout.blockHeight / 2.0;
    layout.imageFrame = QRectF((bounds.width() - imageSide) / 2.0, layout.blockTop - imageSide, imageSide, imageSide);
    const qreal labelTop = layout.imageFrame.y() - imageLabelGap;
    layout.labelFrame = QRectF((bounds.width() - labelWidth) / 2.0, labelTop - labelHeight, labelWidth, labelHeight);
    return layout;
}

StatusView::StatusView(const StatusViewType& type, QWidget* parent)
    : QWidget(parent), imageView_(new ImageView(this)), titleLabel_(new QLabel(this)), type_(type)
{
    setObjectName(QStringLiteral("StatusView"));
    setAttribute(Qt::WA_TranslucentBackground);
    titleLabel_->setFont(LaunchpadConfig::titleFont());
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setWordWrap(false);
    titleLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
    titleLabel_->setAutoFillBackground(false);
    // The title lies on whatever the desktop picture gives behind the launcher, bright parts
    // included. A halo around the glyphs fades too fast to carry thin strokes, so the title sits on
    // a soft dark plate that keeps near-white text at 4.5:1 or more even over a white picture.
    titleLabel_->setStyleSheet(QStringLiteral(
        "QLabel { color: rgba(255, 255, 255, 242); background: rgba(0, 0, 0, 150); border: none;"
        " border-radius: 13px; padding: 3px 14px; }"));
    applyType();
}

void StatusView::applyType()
{
    imageView_->setImage(AssetCatalog::imageOrSymbol(type_.iconName()));
    imageView_->setTintColor(type_.iconTint());
    fullTitle_ = type_.title();
    titleLabel_->setText(fullTitle_);
    relayout();
}

void StatusView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void StatusView::relayout()
{
    const QFontMetricsF metrics(titleLabel_->font());
    // The full text is restored before measuring, so an ellipsis left by the last layout does not
    // shrink the natural width.
    titleLabel_->setText(fullTitle_);
    const QSize natural = titleLabel_->sizeHint();
    // An empty title is given width 0, which layoutFor() raises to 1.
    const QSizeF labelSize(fullTitle_.isEmpty() ? 0.0 : natural.width(), natural.height());
    const StatusViewLayout layout = layoutFor(QSizeF(size()), labelSize);
    // Passing the view's height converts the y-up frame to Qt's top-left origin.
    imageView_->setGeometry(platform::toQtRect(layout.imageFrame, height()).toRect());
    const QRect labelFrame = platform::toQtRect(layout.labelFrame, height()).toAlignedRect();
    titleLabel_->setGeometry(labelFrame);
    // A title wider than the view is narrowed to it; it then ends in an ellipsis rather than being
    // cut at both sides.
    if (labelFrame.width() < natural.width() && !fullTitle_.isEmpty()) {
        // The title is elided to the frame's width less 4 pixels. The label still holds the full
        // text whenever the frame is wide enough.
        titleLabel_->setText(metrics.elidedText(fullTitle_, Qt::ElideRight, labelFrame.width() - 4));
    }
}

} // namespace ambrix
