/*
 * Builds one row of the uninstall list in a fixed-height horizontal strip: a checkbox, the item's
 * icon, its name and path, its size (or a link note) and a reveal button. A separator is painted
 * along the bottom. Clicks are passed out through callbacks: the checkbox through
 * onSelectionChanged with the item's id, and the button through the reveal callback with the
 * item's path. setItemEnabled turns the checkbox and the button on or off together, while the
 * labels are left as they are.
 */
#include "uninstall/AppUninstallItemRowView.h"

#include "platform/workspace/WorkspaceIcons.h"
#include "uninstall/ByteCountFormatter.h"
#include "uninstall/ElidedLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace ambrix {

namespace {

// The glass is drawn on a 36-by-36 canvas and shown at the button's 14-pixel icon size. The lens
// is a circle, and the handle is a round-capped line toward the lower right.
QIcon magnifyingGlass(const QColor& colour)
{
    QPixmap picture(36, 36);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 3.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QRectF(6, 6, 17, 17));
    painter.drawLine(QPointF(21, 21), QPointF(30, 30));
    return QIcon(picture);
}

// A font sized in pixels reports a point size of -1 and is returned unchanged. Otherwise the size
// moves by delta but never drops below 6 points: a 9-point font with delta -2 gives 7, and a
// 7-point font gives 6.
QFont scaledFont(const QFont& base, int delta)
{
    QFont font = base;
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(std::max(6.0, font.pointSizeF() + delta));
    }
    return font;
}

} // namespace

// A link is tested first, so a link to a bundle or folder shows a link icon rather than its
// target's. isDir follows the link to choose between the folder-link and file-link icons. Only
// applications ask the icon provider; every other item uses the style's standard icons.
QImage AppUninstallItemRowView::itemIcon(const AppUninstallItem& item, int pixelLength)
{
    const QFileInfo entry(item.path());
    if (entry.isSymLink()) {
        const QStyle::StandardPixmap link = entry.isDir() ? QStyle::SP_DirLinkIcon : QStyle::SP_FileLinkIcon;
        return QApplication::style()->standardIcon(link).pixmap(pixelLength).toImage();
    }
    switch (item.kind) {
    case AppUninstallItem::Kind::application:
        return platform::IconProvider::shared().iconForFile(item.path(), pixelLength).image;
    case AppUninstallItem::Kind::folder:
        return QApplication::style()->standardIcon(QStyle::SP_DirIcon).pixmap(pixelLength).toImage();
    case AppUninstallItem::Kind::file:
        break;
    }
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon).pixmap(pixelLength).toImage();
}

AppUninstallItemRowView::AppUninstallItemRowView(const AppUninstallItem& item, bool selected, int contentLeadingInset,
                                                 std::function<void(const QStringList&)> reveal, QWidget* parent)
    : QWidget(parent)
    , item_(item)
    , contentLeadingInset_(contentLeadingInset)
    , checkbox_(new QCheckBox(this))
    , iconView_(new QLabel(this))
    , titleLabel_(new ElidedLabel(item.name, Qt::ElideRight, this))
    , pathLabel_(new ElidedLabel(item.displayPath, Qt::ElideMiddle, this))
    , sizeLabel_(new QLabel(ByteCountFormatter::fileString(item.size), this))
    , revealButton_(new QToolButton(this))
{
    setFixedHeight(rowHeight);
    checkbox_->setFixedSize(16, 16);
    checkbox_->setChecked(selected);
    // clicked fires only on user interaction, not on the setChecked above, so building the row
    // reports no change.
    connect(checkbox_, &QCheckBox::clicked, this, [this](bool checked) {
        if (onSelectionChanged) {
            onSelectionChanged(item_.id, checked);
        }
    });

    iconView_->setFixedSize(26, 26);
    // The icon is fetched in device pixels, 26 × ratio, for example 52 on a 2× screen. It is then
    // marked with the ratio so it paints 26 logical pixels wide. Scaling keeps the aspect ratio
    // because a provider's image need not be square. A null image leaves the label empty.
    const qreal ratio = devicePixelRatioF();
    QImage icon = itemIcon(item, int(26 * ratio));
    if (!icon.isNull()) {
        QPixmap pixmap = QPixmap::fromImage(icon.scaled(QSize(26, 26) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        iconView_->setPixmap(pixmap);
    }
    iconView_->setAlignment(Qt::AlignCenter);

    pathLabel_->setFont(scaledFont(font(), -2));
    pathLabel_->setColorRole(QPalette::PlaceholderText);
    // A link is not the size of the file it stands for: say what it is, and where it points.
    const QFileInfo entry(item.path());
    isLink_ = entry.isSymLink();
    if (isLink_) {
        sizeLabel_->setText(QCoreApplication::translate("Uninstall", "Link"));
        sizeLabel_->setToolTip(QCoreApplication::translate("Uninstall", "Link to %1").arg(entry.symLinkTarget()));
    }
    sizeLabel_->setFont(scaledFont(font(), -2));
    sizeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The size label draws with its WindowText role, so the placeholder colour is placed in that
    // role to make the text secondary.
    QPalette secondary = sizeLabel_->palette();
    secondary.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    sizeLabel_->setPalette(secondary);

    revealButton_->setAutoRaise(true);
    revealButton_->setFixedSize(18, 18);
    revealButton_->setIconSize(QSize(14, 14));
    revealButton_->setIcon(magnifyingGlass(palette().color(QPalette::WindowText)));
    revealButton_->setToolTip(tr("Show in Files"));
    // reveal is captured by value, so the callback lives as long as the connection. With no
    // callback, a click does nothing.
    connect(revealButton_, &QToolButton::clicked, this, [this, reveal] {
        if (reveal) {
            reveal({item_.path()});
        }
    });

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 5, 0, 5);
    texts->setSpacing(2);
    texts->addWidget(titleLabel_);
    texts->addWidget(pathLabel_);
    texts->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    // The leading inset shifts the checkbox and everything after it. paintEvent uses the same
    // inset, so the separator lines up with the icon.
    layout->setContentsMargins(contentLeadingInset, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(checkbox_);
    layout->addSpacing(8);
    layout->addWidget(iconView_);
    layout->addSpacing(8);
    layout->addLayout(texts, 1);
    layout->addSpacing(8);
    layout->addWidget(sizeLabel_);
    layout->addSpacing(12);
    layout->addWidget(revealButton_);
}

// Only the two controls are switched. The title, path and size labels keep their state, and
// enabled_ records the flag.
void AppUninstallItemRowView::setItemEnabled(bool enabled)
{
    enabled_ = enabled;
    checkbox_->setEnabled(enabled);
    revealButton_->setEnabled(enabled);
}

void AppUninstallItemRowView::paintEvent(QPaintEvent*)
{
    // The separator runs from the icon's leading edge to the row's end, along its bottom.
    QPainter painter(this);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.12);
    painter.setPen(line);
    // The inset plus the 16-pixel checkbox plus 8 pixels of spacing is where the icon starts: with
    // an inset of 20, the line begins at x = 44. It is drawn at rowHeight - 1, the last pixel row
    // inside the fixed height.
    const int left = contentLeadingInset_ + 16 + 8;
    painter.drawLine(left, rowHeight - 1, width(), rowHeight - 1);
}

} // namespace ambrix
