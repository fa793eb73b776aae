/*
 * Builds the permission prompt: a header card with a drawn drive icon, a title and the reason, a
 * steps card with two rich-text steps and a hint, and a right-aligned row with Cancel and the
 * authorize button. applyTexts fills every text from one of two sets, chosen by whether an
 * unlistable folder has been set, and setUnlistableFolder switches between them. A click on the
 * authorize button goes to openFullDiskAccessSettings. It either shows that folder through the
 * file-manager callback or opens the settings address through the URL callback; either callback
 * may be empty, and then the click does nothing.
 */
#include "uninstall/SystemPermissionsView.h"

#include "app/PaddedButton.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

namespace ambrix {

// The settings-page address; openFullDiskAccessSettings parses it and opens it only when it forms
// a valid URL.
const char* SystemPermissionsView::fullDiskAccessSettingsAddress =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

namespace {

// A rounded card with a faint fill and a 1 pt border.
class PermissionsCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        // Fill and border are the text colour at low opacity, so the card follows whatever palette
        // the widget has.
        fill.setAlphaF(0.05);
        QColor border = palette().color(QPalette::WindowText);
        border.setAlphaF(0.12);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        // The rectangle is pulled in by half a pixel so the 1-pixel border falls on pixel centres
        // and is not clipped at the right and bottom edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// A drive: a rounded slab with a status light, drawn in the label colour.
QPixmap driveSymbol(const QColor& colour, qreal ratio)
{
    // The pixmap has ratio times the logical size in device pixels, while all drawing below uses
    // the logical 36 by 36 coordinates, matching the icon label's fixed size.
    QPixmap picture(QSize(36, 36) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2.2));
    painter.setBrush(Qt::NoBrush);
    // The slab spans x 3 to 33 and y 11 to 26; the line at y 19.5 splits it, and the light sits in
    // the lower half near the right end.
    painter.drawRoundedRect(QRectF(3, 11, 30, 15), 4, 4);
    painter.drawLine(QPointF(3.5, 19.5), QPointF(32.5, 19.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(27.5, 22.8), 1.5, 1.5);
    return picture;
}

QFont scaledFont(const QFont& base, double delta)
{
    QFont font = base;
    // A font given in pixels reports a point size of -1 and is returned unchanged. Otherwise the
    // size moves by delta but never below 6 points: 13 with -2 gives 11, and 7 with -2 gives 6.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(std::max(6.0, font.pointSizeF() + delta));
    }
    return font;
}

void useSecondaryColour(QLabel* label)
{
    QPalette colours = label->palette();
    // Secondary text takes the palette's placeholder colour as its text colour.
    colours.setColor(QPalette::WindowText, label->palette().color(QPalette::PlaceholderText));
    label->setPalette(colours);
}

} // namespace

QString SystemPermissionsView::stepText(const QString& text, const QString& bold)
{
    // An empty bold string skips the search, and a bold string not found in the text (a
    // translation that differs, say) leaves the whole text regular. Example: "1. Click Grant
    // Permission" with "Grant Permission" gives "1. Click <b>Grant Permission</b>". Each piece is
    // escaped on its own, so a "<" or "&" in a translation shows as written.
    const qsizetype at = bold.isEmpty() ? -1 : text.indexOf(bold, 0, Qt::CaseSensitive);
    if (at < 0) {
        return text.toHtmlEscaped();
    }
    return text.left(at).toHtmlEscaped() + QStringLiteral("<b>") + bold.toHtmlEscaped() + QStringLiteral("</b>")
        + text.mid(at + bold.size()).toHtmlEscaped();
}

SystemPermissionsView::SystemPermissionsView(std::function<void(const QUrl&)> openUrl,
                                             std::function<void(const QString&)> showInFileManager, QWidget* parent)
    : QWidget(parent)
    , openUrl_(std::move(openUrl))
    , showInFileManager_(std::move(showInFileManager))
    , headerCard_(new PermissionsCard(this))
    , stepsCard_(new PermissionsCard(this))
    , iconView_(new QLabel(headerCard_))
    , titleLabel_(new QLabel(headerCard_))
    , reasonLabel_(new QLabel(headerCard_))
    , stepOneLabel_(new QLabel(stepsCard_))
    , stepTwoLabel_(new QLabel(stepsCard_))
    , stepHintLabel_(new QLabel(stepsCard_))
    , cancelButton_(new PaddedButton(QCoreApplication::translate("", "Cancel"), this))
    , authorizeButton_(new PaddedButton(QString(), this))
{
    iconView_->setFixedSize(36, 36);
    // The icon is drawn once here, with the text colour and device pixel ratio the widget has at
    // construction.
    iconView_->setPixmap(driveSymbol(palette().color(QPalette::WindowText), devicePixelRatioF()));

    reasonLabel_->setFont(scaledFont(font(), -2));
    useSecondaryColour(reasonLabel_);
    reasonLabel_->setWordWrap(true);
    reasonLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);

    stepOneLabel_->setTextFormat(Qt::RichText);
    stepTwoLabel_->setTextFormat(Qt::RichText);
    // The rich-text format is set before the texts, so the "<b>" tags are rendered and not shown
    // as written.
    applyTexts();

    stepHintLabel_->setFont(scaledFont(font(), -2));
    useSecondaryColour(stepHintLabel_);
    stepHintLabel_->setWordWrap(true);
    // The hint is capped at two lines of its smaller font, plus 2 pixels.
    stepHintLabel_->setMaximumHeight(stepHintLabel_->fontMetrics().lineSpacing() * 2 + 2);

    for (PaddedButton* button : {cancelButton_, authorizeButton_}) {
        button->setContentPadding(QMargins(16, 4, 16, 4));
    }
    authorizeButton_->setAccented(true);
    connect(cancelButton_, &QPushButton::clicked, this, &SystemPermissionsView::cancel);
    connect(authorizeButton_, &QPushButton::clicked, this, &SystemPermissionsView::openFullDiskAccessSettings);

    // Upper card: the icon centred beside the title over the reason.
    auto* headerTexts = new QVBoxLayout;
    headerTexts->setContentsMargins(0, 14, 0, 12);
    headerTexts->setSpacing(2);
    headerTexts->addWidget(titleLabel_);
    headerTexts->addWidget(reasonLabel_);
    auto* header = new QHBoxLayout(headerCard_);
    header->setContentsMargins(10, 0, 10, 0);
    header->setSpacing(8);
    header->addWidget(iconView_, 0, Qt::AlignVCenter);
    header->addLayout(headerTexts, 1);

    auto* steps = new QVBoxLayout(stepsCard_);
    steps->setContentsMargins(16, 14, 10, 14);
    steps->setSpacing(0);
    steps->addWidget(stepOneLabel_);
    steps->addSpacing(14);
    steps->addWidget(stepTwoLabel_);
    steps->addSpacing(4);
    steps->addWidget(stepHintLabel_);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(authorizeButton_);

    // Extra height stays empty between the lower card and the buttons.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 14);
    layout->setSpacing(0);
    layout->addWidget(headerCard_);
    layout->addSpacing(14);
    layout->addWidget(stepsCard_);
    layout->addSpacing(14);
    // The stretch takes all extra height, keeping the cards at the top and the buttons at the
    // bottom.
    layout->addStretch(1);
    layout->addLayout(buttons);
}

void SystemPermissionsView::applyTexts()
{
    // All prompt texts share the "Permission Alert" translation context.
    const auto text = [](const char* key) { return QCoreApplication::translate("Permission Alert", key); };
    if (unlistableFolder_.isEmpty()) {
        titleLabel_->setText(text("Full Disk Access"));
        reasonLabel_->setText(text("Due to system restrictions, Full Disk Access is required to uninstall apps. \nAmbrix only "
                                   "uses this permission for app uninstallation and never accesses or collects your "
                                   "personal data."));
        // One translated string serves as both the bold part of step one and the button label, so
        // the bold words always match the button.
        const QString grant = text("Grant Permission");
        stepOneLabel_->setText(stepText(text("1. Click Grant Permission"), grant));
        stepTwoLabel_->setText(stepText(text("2. Find and enable Ambrix"), QStringLiteral("Ambrix")));
        stepHintLabel_->setText(text("Click add icon and add manually if Ambrix not found"));
        authorizeButton_->setText(grant);
    } else {
        titleLabel_->setText(text("Folder Access"));
        reasonLabel_->setText(text("Ambrix cannot list the folder %1, where it looks for the files of apps to uninstall. "
                                   "\nAmbrix only uses this permission for app uninstallation and never accesses or "
                                   "collects your personal data.")
                                  .arg(unlistableFolder_));
        const QString show = text("Show Folder");
        stepOneLabel_->setText(stepText(text("1. Click Show Folder"), show));
        // An empty bold string leaves this step entirely regular.
        stepTwoLabel_->setText(stepText(text("2. Allow your user to read and open it"), QString()));
        stepHintLabel_->setText(text("Then choose Uninstall again"));
        authorizeButton_->setText(show);
    }
    // The button's label length may have changed, so the layout is asked to size it again.
    authorizeButton_->updateGeometry();
}

void SystemPermissionsView::setUnlistableFolder(const QString& folder)
{
    // Setting the same folder again leaves the texts as they are.
    if (folder == unlistableFolder_) {
        return;
    }
    unlistableFolder_ = folder;
    applyTexts();
}

void SystemPermissionsView::cancel()
{
    // When the view is itself the top-level window, Cancel does nothing; otherwise it closes the
    // window that holds the view.
    if (window() != this) {
        window()->close();
    }
}

void SystemPermissionsView::openFullDiskAccessSettings()
{
    // In folder mode only the file-manager callback runs, and the settings address is never
    // opened; the prompt stays open in both modes.
    if (!unlistableFolder_.isEmpty()) {
        if (showInFileManager_) {
            showInFileManager_(unlistableFolder_);
        }
        return;
    }
    const QUrl url(QString::fromLatin1(fullDiskAccessSettingsAddress));
    // An empty URL callback or an address that does not parse leaves the click without effect.
    if (url.isValid() && openUrl_) {
        openUrl_(url);
    }
}

} // namespace ambrix
