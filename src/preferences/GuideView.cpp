/*
 * Shows a two-page first-launch guide on a dark rounded card: a welcome page with logo, title and
 * tagline, and a setup page with the launch shortcut's keycaps and record button, trigger rows,
 * and switches for import and start at login. Every element sits in a GuideLane that places it at
 * an animated horizontal offset: setup lanes start one pageWidth to the right, and advance()
 * slides every lane left by a page with staggered delays. GuideKeycaps draws the shortcut's keys
 * and cross-fades old and new sets through a layer whose opacity springs to 1. Settings,
 * appearance and shortcut signals feed the refresh methods. finish() applies the choices and runs
 * the rescan, and the onFinished callback runs once loading drops back to false.
 */
#include "preferences/GuideView.h"

#include "app/AppState.h"
#include "app/AssetCatalog.h"
#include "app/Bundle.h"
#include "app/BusySpinner.h"
#include "app/GlobalShortcuts.h"
#include "app/LauncherWindow.h"
#include "app/Localized.h"
#include "app/NotificationChannel.h"
#include "app/ShortcutRecorder.h"
#include "platform/anim/Layer.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/Appearance.h"
#include "preferences/AccessRows.h"
#include "preferences/PreferencesOperations.h"
#include "preferences/PreferencesServices.h"
#include "preferences/RowTransitions.h"
#include "preferences/SettingsRows.h"
#include "system/HotCornersMonitor.h"
#include "system/InputEventMonitor.h"
#include "system/LaunchAtLogin.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ambrix {

namespace {

// Keycap geometry in pixels. Caps start badgeSize / 2 below the widget's top so that the badge,
// centred on the last cap's top-right corner, fits: 56 + 12 + 2 gives a 70-pixel height, and the
// badge's top lands at y = 0.
constexpr qreal capHeight = 56;
constexpr qreal capSpacing = 8;
constexpr qreal badgeSize = 24;

// Grey at alpha 56, used for the blank placeholder caps, every cap's rim and the badge's outer
// ring.
QColor secondaryFill()
{
    return QColor(128, 128, 128, 56);
}

// No cap is narrower than this, even one whose name is a single letter.
constexpr qreal capMinimumWidth = 56;
// The space key's glyph is a drawing of its own, this wide.
constexpr qreal spaceGlyphWidth = 24;
// A symbol equal to this character is drawn by paintKeys as a bracket, not as text, and glyphWidth
// gives it the fixed width above.
const QString spaceGlyph = QStringLiteral("\u2423");

// The fonts of a row of keycaps, from the keycaps' own font. A row where some key has a glyph
// puts every name under the glyph line in the smaller font, so that the names of a row are one
// size on one line; a row of names alone draws them larger, centred.
struct KeycapFonts {
    QFont glyph;
    QFont name;
    bool glyphLine = false;
};

// glyphLine is true as soon as one symbol has a non-empty glyph. For example, with a 10 pt base,
// glyphs are drawn at 13 pt and names stay at 10 pt on a glyph row. On a row of names only, names
// grow to 15 pt.
KeycapFonts keycapFonts(const QFont& base, const QList<DisplaySymbol>& symbols)
{
    KeycapFonts fonts;
    fonts.glyphLine = std::any_of(symbols.begin(), symbols.end(), [](const DisplaySymbol& symbol) {
        return !symbol.symbol.isEmpty();
    });
    fonts.glyph = base;
    fonts.glyph.setPointSizeF(base.pointSizeF() * 1.3);
    fonts.name = base;
    if (!fonts.glyphLine) {
        fonts.name.setPointSizeF(base.pointSizeF() * 1.5);
    }
    return fonts;
}

// Zero for a key without a glyph, so that the key's width comes from its name alone.
qreal glyphWidth(const DisplaySymbol& symbol, const QFontMetricsF& metrics)
{
    if (symbol.symbol.isEmpty()) {
        return 0;
    }
    return symbol.symbol == spaceGlyph ? spaceGlyphWidth : metrics.horizontalAdvance(symbol.symbol);
}

// Takes the bundle's display name first, then its plain name, and falls back to "N/A" when neither
// key is present.
QString applicationName()
{
    const Bundle& bundle = Bundle::main();
    if (auto name = bundle.infoString(QStringLiteral("CFBundleDisplayName"))) {
        return *name;
    }
    if (auto name = bundle.infoString(QStringLiteral("CFBundleName"))) {
        return *name;
    }
    return QStringLiteral("N/A");
}

// The round close control of the guide's own title bar.
class CloseCircle : public QPushButton {
public:
    // With NoFocus, a click on the close control never takes the keyboard focus.
    explicit CloseCircle(QWidget* parent) : QPushButton(parent)
    {
        setFixedSize(14, 14);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("GuideClose"));
    }

protected:
    // A red disc whose dark cross is drawn only while the pointer is over the button.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFF, 0x5F, 0x57));
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        if (underMouse()) {
            painter.setPen(QPen(QColor(0x4D, 0x00, 0x00), 1.2));
            const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
            painter.drawLine(r.topLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomLeft());
        }
    }
};

// A flat button with a pointing-hand cursor. Each caller gives it its look through its own style
// sheet.
QPushButton* pillButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// MARK: GuideKeycaps

GuideKeycaps::GuideKeycaps(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GuideKeycaps"));
    // Matches the height in sizeHint, so the badge above the caps is never cut off.
    setMinimumHeight(int(capHeight + badgeSize / 2 + 2));
}

GuideKeycaps::~GuideKeycaps()
{
    // The handler captures this. It is cleared, and the spring removed, so that no frame calls
    // update() on a widget that is being destroyed.
    switchLayer_.setNeedsDisplayHandler(nullptr);
    switchLayer_.removeAllAnimations();
}

// A change counts when showsBlankKeys() flips, or when keys were shown before and the list
// differs. While blank keys stay blank, a new list starts no fade. When the widget is hidden, the
// new keys are only laid out and repainted, with no fade.
void GuideKeycaps::setSymbols(const QList<DisplaySymbol>& symbols, bool blank)
{
    const bool wasBlank = showsBlankKeys();
    const QList<DisplaySymbol> was = symbols_;
    symbols_ = symbols;
    blank_ = blank;
    const bool changed = wasBlank != showsBlankKeys() || (!wasBlank && was != symbols_);
    if (changed && isVisible()) {
        // The old keys fade out while the new ones fade in, on a quick spring.
        previousSymbols_ = was;
        previousBlank_ = wasBlank;
        // This keeps a fade that is interrupted from jumping. For example, at progress 0.7 the new
        // fade starts at 0.3, so the set shown at 0.7 becomes the previous set and keeps its 0.7
        // opacity.
        const double from = switchProgress() < 1.0 ? 1.0 - switchProgress() : 0.0;
        // Each animation frame repaints the widget. The model opacity is set to the end value, so
        // the keys stay fully shown after the spring ends.
        switchLayer_.setNeedsDisplayHandler([this] { update(); });
        switchLayer_.setOpacity(1.0);
        platform::SpringAnimation spring =
            makeSpring(QStringLiteral("opacity"), switchSpringResponse, switchSpringDampingFraction);
        spring.setFromValue(from);
        spring.setToValue(1.0);
        switchLayer_.add(spring, QStringLiteral("switch"));
    }
    updateGeometry();
    update();
}

double GuideKeycaps::switchProgress() const
{
    // A spring can pass its target. Clamping keeps both painter opacities in paintEvent between 0
    // and 1.
    return std::clamp(switchLayer_.presentation().opacity, 0.0, 1.0);
}

QSize GuideKeycaps::sizeHint() const
{
    return {GuideView::pageWidth, int(capHeight + badgeSize / 2 + 2)};
}

// Blank keys are two placeholder caps, 56 and 80 wide. Otherwise each cap is max(56, content +
// 2·capPadding) wide. The row is centred: in a widget 400 wide, caps of 56 and 80 with 8 between
// them total 144, so the first cap starts at x = 128.
QList<QRectF> GuideKeycaps::capRects(const QList<DisplaySymbol>& symbols, bool blank) const
{
    QList<qreal> widths;
    if (blank) {
        widths = {56, 80};
    } else {
        // Wide enough for the name and the glyph in the fonts they are drawn in, with the padding
        // on either side.
        const KeycapFonts fonts = keycapFonts(font(), symbols);
        const QFontMetricsF names(fonts.name);
        const QFontMetricsF glyphs(fonts.glyph);
        for (const DisplaySymbol& symbol : symbols) {
            // Advances are rounded up, so fractional text widths never get clipped by the padding.
            const qreal content = std::max(std::ceil(names.horizontalAdvance(symbol.name)),
                                           std::ceil(glyphWidth(symbol, glyphs)));
            widths.append(std::max(capMinimumWidth, content + 2 * capPadding));
        }
    }
    qreal total = capSpacing * (widths.size() - 1);
    for (qreal w : widths) {
        total += w;
    }
    // All caps share the same top, badgeSize / 2, which leaves room for the badge above.
    qreal x = (width() - total) / 2;
    const qreal y = badgeSize / 2;
    QList<QRectF> rects;
    for (qreal w : widths) {
        rects.append(QRectF(x, y, w, capHeight));
        x += w + capSpacing;
    }
    return rects;
}

QList<GuideKeycap> GuideKeycaps::keycaps() const
{
    // Empty while placeholder caps are shown, because those carry no text rectangles.
    return showsBlankKeys() ? QList<GuideKeycap>() : keycaps(symbols_);
}

// Each cap's inside is its rectangle inset by capPadding. On a glyph row, the name takes a bottom
// band one name-line high and the glyph takes the rest above it. A key without a glyph keeps an
// empty glyphRect, but its name stays on the shared bottom line. On a row of names only, the name
// fills the inside and is centred.
QList<GuideKeycap> GuideKeycaps::keycaps(const QList<DisplaySymbol>& symbols) const
{
    const KeycapFonts fonts = keycapFonts(font(), symbols);
    const QList<QRectF> rects = capRects(symbols, false);
    QList<GuideKeycap> caps;
    for (qsizetype i = 0; i < symbols.size(); ++i) {
        GuideKeycap cap;
        cap.cap = rects[i];
        cap.glyphFont = fonts.glyph;
        cap.nameFont = fonts.name;
        const QRectF inside = rects[i].adjusted(capPadding, capPadding, -capPadding, -capPadding);
        if (fonts.glyphLine) {
            // The glyph line above, the names of the row on one line below.
            const qreal nameHeight = QFontMetricsF(fonts.name).height();
            cap.nameRect = QRectF(inside.left(), inside.bottom() - nameHeight, inside.width(), nameHeight);
            if (!symbols[i].symbol.isEmpty()) {
                cap.glyphRect = QRectF(inside.left(), inside.top(), inside.width(), cap.nameRect.top() - inside.top());
            }
        } else {
            cap.nameRect = inside;
        }
        caps.append(cap);
    }
    return caps;
}

QRect GuideKeycaps::badgeRect() const
{
    return badgeRect(symbols_, showsBlankKeys());
}

QRect GuideKeycaps::badgeRect(const QList<DisplaySymbol>& symbols, bool blank) const
{
    // Blank keys have no badge, so nothing there can be tapped.
    if (blank) {
        return {};
    }
    const QRectF last = capRects(symbols, blank).constLast();
    // A badgeSize square centred on the last cap's top-right corner. toAlignedRect rounds it
    // outward to whole pixels.
    return QRectF(last.right() - badgeSize / 2, last.top() - badgeSize / 2, badgeSize, badgeSize).toAlignedRect();
}

void GuideKeycaps::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // During a switch the previous set is painted at 1 − p under the current set at p. At p = 1
    // only the current set is drawn.
    const double p = switchProgress();
    if (p < 1.0) {
        painter.setOpacity(1.0 - p);
        paintKeys(painter, previousSymbols_, previousBlank_);
    }
    painter.setOpacity(p);
    paintKeys(painter, symbols_, showsBlankKeys());
}

void GuideKeycaps::paintKeys(QPainter& painter, const QList<DisplaySymbol>& symbols, bool blank)
{
    const QList<QRectF> rects = capRects(symbols, blank);
    // Placeholder caps are plain grey rounded rectangles, with no text and no badge.
    if (blank) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(secondaryFill());
        for (const QRectF& r : rects) {
            painter.drawRoundedRect(r, 8, 8);
        }
        return;
    }
    const QList<GuideKeycap> caps = keycaps(symbols);
    for (qsizetype i = 0; i < caps.size(); ++i) {
        const GuideKeycap& cap = caps[i];
        const DisplaySymbol& symbol = symbols[i];
        painter.setPen(QPen(secondaryFill(), 1));
        painter.setBrush(AssetCatalog::colorNamed(QStringLiteral("Window")));
        painter.drawRoundedRect(cap.cap.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        if (symbol.symbol == spaceGlyph) {
            // The space key's own picture: an open bracket lying on its back.
            painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF c = cap.glyphRect.center();
            // With the 24-pixel glyph width this gives half = 10: a bracket 20 wide and 6 tall,
            // centred in the glyph rectangle.
            const qreal half = spaceGlyphWidth / 2 - 2;
            QPolygonF bracket{{c.x() - half, c.y() - 3}, {c.x() - half, c.y() + 3}, {c.x() + half, c.y() + 3},
                              {c.x() + half, c.y() - 3}};
            painter.drawPolyline(bracket);
        } else if (!symbol.symbol.isEmpty()) {
            painter.setPen(QColor(Qt::white));
            painter.setFont(cap.glyphFont);
            painter.drawText(cap.glyphRect, Qt::AlignCenter, symbol.symbol);
        }
        painter.setPen(QColor(Qt::white));
        painter.setFont(cap.nameFont);
        painter.drawText(cap.nameRect, Qt::AlignCenter, symbol.name);
    }
    // The badge is a grey ring around a dark disc with a white cross. An inset of 8 on a 24-pixel
    // badge leaves an 8 × 8 cross.
    const QRectF badge = badgeRect(symbols, blank);
    painter.setPen(Qt::NoPen);
    painter.setBrush(secondaryFill());
    painter.drawEllipse(badge);
    painter.setBrush(QColor(60, 60, 66, 235));
    painter.drawEllipse(badge.adjusted(1, 1, -1, -1));
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QRectF x = badge.adjusted(8, 8, -8, -8);
    painter.drawLine(x.topLeft(), x.bottomRight());
    painter.drawLine(x.topRight(), x.bottomLeft());
}

void GuideKeycaps::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release inside the current badge emits. badgeRect() is empty while blank
    // keys show, so no clear can happen then.
    if (event->button() == Qt::LeftButton && badgeRect().contains(event->position().toPoint())) {
        emit clearTapped();
    }
}

namespace {

// The colours of controls on the guide's dark card.
QPalette cardPalette(QPalette palette)
{
    const QColor text(242, 242, 245);
    // Active and Inactive get the same colours, so the card looks the same when its window loses
    // focus. Disabled only changes the text and button colours.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, QColor(36, 38, 46));
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, QColor(28, 30, 37));
        palette.setColor(group, QPalette::AlternateBase, QColor(44, 46, 54));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, QColor(62, 64, 74));
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Light, QColor(92, 94, 104));
        palette.setColor(group, QPalette::Midlight, QColor(76, 78, 88));
        palette.setColor(group, QPalette::Mid, QColor(52, 54, 62));
        palette.setColor(group, QPalette::Dark, QColor(20, 21, 26));
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
        palette.setColor(group, QPalette::Highlight, QColor(48, 100, 214));
        palette.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
        palette.setColor(group, QPalette::PlaceholderText, QColor(160, 162, 170));
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 152, 160));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(150, 152, 160));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(150, 152, 160));
    palette.setColor(QPalette::Disabled, QPalette::Button, QColor(52, 54, 62));
    return palette;
}

} // namespace

// MARK: GuideView

GuideView::GuideView(std::function<void()> onFinished, QWidget* parent)
    : GuideView(PreferencesServices::current(), PreferencesOperations::current(), std::move(onFinished), parent)
{
}

// The widget is the card plus a margin on each side, and that margin holds the shadow from
// paintEvent. The translucent background lets the desktop show around the card.
GuideView::GuideView(PreferencesServices& services, PreferencesOperations& operations,
                     std::function<void()> onFinished, QWidget* parent)
    : QWidget(parent), services_(services), operations_(operations), onFinished_(std::move(onFinished))
{
    setObjectName(QStringLiteral("GuideView"));
    setFixedSize(pageWidth + 2 * margin, cardHeight + 2 * margin);
    setAttribute(Qt::WA_TranslucentBackground);
    build();
    NotificationChannel::center().addObserver(NotificationChannel::refreshPreferencesData, this,
                                              [this](const platform::Notification&) { refreshPreferencesData(); });
    connect(services_.appState, &AppState::settingChanged, this, [this] { refreshFromSettings(); });
    // A repaint is enough on an appearance change, because only paintEvent's wash opacity depends
    // on dark mode.
    connect(&platform::Appearance::current(), &platform::Appearance::changed, this, qOverload<>(&QWidget::update));
    if (services_.shortcuts) {
        connect(services_.shortcuts, &GlobalShortcuts::shortcutChanged, this, [this](const QString& name) {
            // Skipped while recording: the keys show blank then, and shortcutDidChange ends
            // recording and refreshes them.
            if (name == GlobalShortcuts::launchApp && !recording_) {
                refreshKeycaps();
            }
        });
        connect(services_.shortcuts, &GlobalShortcuts::refusalChanged, this, [this](const QString& name) {
            if (name == GlobalShortcuts::launchApp) {
                refreshShortcutRefusal();
            }
        });
    }
}

GuideView::~GuideView() = default;

QList<DisplaySymbol> GuideView::displaySymbols(const GlobalShortcuts& shortcuts)
{
    const std::optional<Shortcut> shortcut = shortcuts.shortcut(GlobalShortcuts::launchApp);
    // An empty list when the launch shortcut is unset.
    return shortcut ? shortcut->displaySymbols() : QList<DisplaySymbol>();
}

// One strip of the guide's card that holds an element and slides it sideways: the content keeps
// the lane's size and sits at the lane's presented offset; what leaves the card is clipped.
class GuideLane : public QWidget {
public:
    // The content is reparented into the lane and watched for layout requests. It lends the lane
    // its size policy, so the column lays out the lane as it would lay out the content. The layer
    // starts at home and re-places the content on each frame.
    GuideLane(QWidget* content, double home, QWidget* parent = nullptr) : QWidget(parent), content_(content), home_(home)
    {
        content_->setParent(this);
        content_->installEventFilter(this);
        setSizePolicy(content_->sizePolicy());
        layer_.setPosition(QPointF(home, 0));
        layer_.setNeedsDisplayHandler([this] { place(); });
    }
    ~GuideLane() override
    {
        // The handler captures this, so it is cleared before the layer goes away.
        layer_.setNeedsDisplayHandler(nullptr);
        layer_.removeAllAnimations();
    }

    QWidget* content() const { return content_; }
    // The presentation value is the position seen mid-slide, not the model's target.
    double presentedOffset() const { return layer_.presentation().position.x(); }

    // Slides to home − shift on a spring that starts after `delay` seconds (the element waits
    // where it is seen until then).
    void slideTo(double shift, double delay)
    {
        // Starting from the presented offset makes a slide that begins during another one continue
        // from where the element is seen. The model position is set to the target first, so the
        // element stays there once the spring ends. For example, a setup lane with home =
        // pageWidth and shift = pageWidth ends at 0, and a welcome lane ends at −pageWidth.
        const double from = presentedOffset();
        const double to = home_ - shift;
        layer_.setPosition(QPointF(to, 0));
        platform::SpringAnimation spring = makeSpring(QStringLiteral("position"), GuideView::pageSpringResponse,
                                                      GuideView::pageSpringDampingFraction);
        spring.setFromValue(QPointF(from, 0));
        spring.setToValue(QPointF(to, 0));
        spring.setBeginOffset(delay);
        spring.setFillMode(platform::FillMode::backwards);
        layer_.add(spring, QStringLiteral("slide"));
    }

    // The size hints come straight from the content, so the lane takes the space the content would
    // take on its own.
    QSize sizeHint() const override { return content_->sizeHint(); }
    QSize minimumSizeHint() const override { return content_->minimumSizeHint(); }
    bool hasHeightForWidth() const override { return content_->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return content_->heightForWidth(width); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // When the content's layout changes, for example when the refusal note shows, the lane
        // re-reads its hints so the column can resize it.
        if (watched == content_ && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void place()
    {
        // The content is always the lane's own size, moved sideways only. For example, in a lane
        // 400 wide, an offset of 400 hides the content, while 399 or −399 shows it.
        const int x = int(std::lround(presentedOffset()));
        content_->setGeometry(x, 0, width(), height());
        // Nothing of a lane that is wholly outside the card is drawn or takes input.
        content_->setVisible(x > -width() && x < width());
    }

    QWidget* content_;
    double home_;
    platform::Layer layer_;
};

QList<DisplaySymbol> GuideView::displaySymbols() const
{
    // An empty list when there is no shortcuts service.
    return services_.shortcuts ? displaySymbols(*services_.shortcuts) : QList<DisplaySymbol>();
}

void GuideView::build()
{
    auto* outer = new QVBoxLayout(this);
    // The outer margin leaves room for the shadow that paintEvent draws around the card.
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->setSpacing(0);
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("GuideCard"));
    card->setFixedSize(pageWidth, cardHeight);
    outer->addWidget(card);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The two pages lie over each other; each element of page 1 starts one page to the right, and
    // every element slides left by a page on "Continue".
    auto* pageArea = new QWidget(card);
    auto* pages = new QGridLayout(pageArea);
    pages->setContentsMargins(0, 0, 0, 0);
    // Both pages go into the same grid cell, so they overlap. Which one is seen depends only on
    // the lanes' offsets.
    pages->addWidget(buildWelcomePage(), 0, 0);
    pages->addWidget(buildSetupPage(), 0, 0);
    column->addWidget(pageArea, 1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(24, 24, 24, 24);
    bar->setSpacing(8);
    bar->addStretch(1);
    bottomButton_ = pillButton(QString(), card);
    bottomButton_->setObjectName(QStringLiteral("GuideBottomButton"));
    bottomButton_->setFixedHeight(40);
    bottomButton_->setMinimumWidth(110);
    bottomButton_->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(128,128,128,0.28); border-radius: 12px; padding: 0 15px; color: white; }"
        "QPushButton:disabled { color: rgba(255,255,255,0.5); }"));
    connect(bottomButton_, &QPushButton::clicked, this, &GuideView::advance);
    bar->addWidget(bottomButton_);
    column->addLayout(bar);

    closeButton_ = new CloseCircle(card);
    // The close control is not in any layout. It is placed by hand and raised above the
    // overlapping pages so that it stays clickable.
    closeButton_->move(10 + 9, 10 + 9);
    closeButton_->raise();
    connect(closeButton_, &QPushButton::clicked, this, &GuideView::finish);
    // Sets the first label, "Continue", on the bottom button.
    refreshBottomButton();
}

QWidget* GuideView::buildWelcomePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("GuideWelcomePage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 100, 0, 0);
    column->setSpacing(0);
    auto* logo = new QLabel(page);
    logo->setObjectName(QStringLiteral("GuideLogo"));
    logo->setFixedSize(120, 120);
    // Falls back to the light application icon when the catalogue has no "Logo" image.
    const NamedImage image = AssetCatalog::hasImage(QStringLiteral("Logo"))
        ? AssetCatalog::image(QStringLiteral("Logo"))
        : AssetCatalog::image(AssetCatalog::appIconImageName(AppIconType::ambrix, AppIconSuffix::light));
    QPixmap pixmap(240, 240);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        image.draw(painter, QRectF(0, 0, 240, 240));
    }
    // The logo is drawn at 240 pixels with a ratio of 2, so it fills the 120-point label sharply
    // on high-density screens.
    pixmap.setDevicePixelRatio(2);
    logo->setPixmap(pixmap);
    auto* logoRow = new QWidget;
    auto* logoLayout = new QHBoxLayout(logoRow);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->addWidget(logo, 0, Qt::AlignHCenter);
    // The welcome page's lanes have home 0, so they are on the card at first.
    addLane(column, Element::logo, logoRow, 0);
    column->addSpacing(124);

    QLabel* title = makePlainLabel(localized("Welcome to %1", "Guide").arg(applicationName()), page);
    title->setObjectName(QStringLiteral("GuideTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2.4);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: white;"));
    title->setContentsMargins(40, 0, 40, 0);
    addLane(column, Element::title, title, 0);
    column->addSpacing(16);
    QLabel* tagline = makePlainLabel(localized("The Launchpad you know, refined", "Guide"), page);
    QFont taglineFont = tagline->font();
    taglineFont.setPointSizeF(taglineFont.pointSizeF() * 1.4);
    tagline->setFont(taglineFont);
    tagline->setWordWrap(true);
    tagline->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.7);"));
    tagline->setContentsMargins(40, 0, 40, 0);
    addLane(column, Element::tagline, tagline, 0);
    column->addStretch(1);
    return page;
}

QWidget* GuideView::buildSetupPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("GuideSetupPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 70, 0, 0);
    column->setSpacing(16);

    auto* block = new QWidget;
    auto* blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(16);
    keycaps_ = new GuideKeycaps(block);
    connect(keycaps_, &GuideKeycaps::clearTapped, this, &GuideView::clearShortcut);
    blockLayout->addWidget(keycaps_);

    auto* recordRow = new QWidget(block);
    recordRow->setFixedHeight(28);
    auto* recordLayout = new QHBoxLayout(recordRow);
    recordLayout->setContentsMargins(0, 0, 0, 0);
    // The recorder itself is never seen: it records while it has the focus, behind the button.
    recorder_ = services_.shortcuts ? new ShortcutRecorder(GlobalShortcuts::launchApp, *services_.shortcuts, recordRow)
                                    : nullptr;
    if (recorder_) {
        recorder_->setFocusPolicy(Qt::StrongFocus);
        auto* invisible = new QGraphicsOpacityEffect(recorder_);
        invisible->setOpacity(0);
        recorder_->setGraphicsEffect(invisible);
        recorder_->setFixedSize(1, 1);
        recorder_->move(0, 0);
        connect(recorder_, &ShortcutRecorder::shortcutChanged, this, [this] { shortcutDidChange(); });
    }
    recordButton_ = pillButton(QString(), recordRow);
    recordButton_->setObjectName(QStringLiteral("GuideRecordButton"));
    // NoFocus keeps a click on the button from taking the focus away from the recorder while it
    // records.
    recordButton_->setFocusPolicy(Qt::NoFocus);
    recordButton_->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(128,128,128,0.22); border-radius: 6px; padding: 4px 16px; color: rgba(255,255,255,0.7); }"));
    connect(recordButton_, &QPushButton::clicked, this, &GuideView::toggleRecording);
    recordLayout->addStretch(1);
    recordLayout->addWidget(recordButton_);
    recordLayout->addStretch(1);
    blockLayout->addWidget(recordRow);
    // Keys that another program holds are shown as such, under the button that records others.
    shortcutRefusal_ = makePlainLabel(QString(), block);
    shortcutRefusal_->setObjectName(QStringLiteral("GuideShortcutRefusal"));
    shortcutRefusal_->setAlignment(Qt::AlignCenter);
    shortcutRefusal_->setStyleSheet(QStringLiteral("color: #FF7A70;"));
    shortcutRefusal_->hide();
    blockLayout->addWidget(shortcutRefusal_);
    // The setup page's lanes start one pageWidth to the right, so GuideLane::place hides them
    // until the page slides in.
    addLane(column, Element::shortcutBlock, block, pageWidth);

    auto* form = new CustomForm;
    form->setObjectName(QStringLiteral("GuideForm"));
    form->setContentsMargins(20, 16, 20, 0);
    // The card shows through around the sections.
    form->setFrameShape(QFrame::NoFrame);
    // The form's style sheet would override a palette for the pickers and buttons: they get
    // their dark look here, with a rim that stands at 3:1 against the card.
    form->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; } QLabel { color: white; }"
        "QComboBox, QPushButton { background: #3E404A; color: #F2F2F5; border: 1px solid #8A8C96;"
        " border-radius: 5px; padding: 2px 8px; }"
        "QComboBox QAbstractItemView { background: #2C2E36; color: #F2F2F5; selection-background-color: #3064D6;"
        " selection-color: white; }"));
    // The card is dark in light mode too: its controls take a dark palette, so that pickers,
    // switches and buttons stand out against it rather than keep the desktop's light look.
    form->setPalette(cardPalette(form->palette()));
    form->viewport()->setAutoFillBackground(false);
    if (QWidget* content = form->widget()) {
        content->setAutoFillBackground(false);
    }
    SettingsSection* triggers = form->addSection();
    AccessRows::Options access;
    access.comment = "Guide";
    access.f4SwitchName = QStringLiteral("GuideF4Switch");
    access.trackpadChoices = {TrackpadType::off, TrackpadType::three, TrackpadType::four, TrackpadType::five};
    // The F4 row goes through grantAccessibility, which may also dismiss the launcher. The
    // trackpad row only prompts.
    access.grantF4 = [this] { grantAccessibility(); };
    access.grantTrackpad = [this] { promptAccessibility(); };
    accessRows_ = new AccessRows(services_, std::move(access), this);
    triggers->addRow(accessRows_->f4Row());
    triggers->addRow(accessRows_->trackpadRow());
    QList<PickerOption> corners;
    for (HotCorner corner :
         {HotCorner::off, HotCorner::topLeft, HotCorner::topRight, HotCorner::bottomLeft, HotCorner::bottomRight}) {
        corners.append(pickerOptionLabel(corner, [](HotCorner c) { return title(c); }));
    }
    hotCornerPicker_ = new MenuPicker(corners);
    hotCornerRow_ = new SettingsRow(localized("Hot Corner", "Guide"), hotCornerPicker_);
    QLabel* conflict = hotCornerRow_->noteLabel();
    conflict->setText(localized("Conflicts with system Hot Corner", "Guide"));
    conflict->setStyleSheet(QStringLiteral("color: #E0443E;"));
    // Raw values that map to no corner, and a re-pick of the current corner, are ignored.
    // Otherwise the corner is stored, then handed to the monitor.
    connect(hotCornerPicker_, &MenuPicker::pickedByUser, this, [this](int value) {
        const auto corner = enumFromRaw<HotCorner>(value);
        if (!corner || *corner == services_.appState->hotCorner()) {
            return;
        }
        services_.appState->setHotCorner(*corner);
        applyHotCorner();
    });
    triggers->addRow(hotCornerRow_);

    SettingsSection* choices = form->addSection();
    importSwitch_ = new SettingsSwitch;
    importSwitch_->setObjectName(QStringLiteral("GuideImportSwitch"));
    // The two switches only record the choice. finish() applies them when the guide closes.
    connect(importSwitch_, &SettingsSwitch::toggledByUser, this, [this](bool on) { importData_ = on; });
    choices->addRow(new SettingsRow(localized("Import System Launchpad Data", "Guide"), importSwitch_));
    loginSwitch_ = new SettingsSwitch;
    loginSwitch_->setObjectName(QStringLiteral("GuideLoginSwitch"));
    connect(loginSwitch_, &SettingsSwitch::toggledByUser, this, [this](bool on) { startOnLogin_ = on; });
    choices->addRow(new SettingsRow(localized("Start at Login", "Guide"), loginSwitch_));
    addLane(column, Element::form, form, pageWidth);
    column->addStretch(1);

    // Runs only here, after accessRows_ and hotCornerPicker_ exist, because refreshFromSettings
    // dereferences both.
    refreshFromSettings();
    return page;
}

void GuideView::refreshFromSettings()
{
    AppState& state = *services_.appState;
    accessRows_->refreshFromSettings();
    const HotCorner corner = state.hotCorner();
    hotCornerPicker_->setCurrentValue(rawValue(corner));
    // Without a dock domain the corner counts as free. The red note shows only for a chosen corner
    // that the dock domain reports as taken.
    const bool free = corner == HotCorner::off || !services_.dockDomain || isCornerFreeInDock(corner, *services_.dockDomain);
    hotCornerRow_->noteLabel()->setVisible(corner != HotCorner::off && !free);
}

void GuideView::refreshKeycaps()
{
    hotKeyDisplaySymbol_ = displaySymbols();
    // While recording, the keys are passed as blank, so placeholder caps replace the old shortcut.
    keycaps_->setSymbols(hotKeyDisplaySymbol_, recording_);
    recordButton_->setText(recording_ ? localized("Recording Hotkey", "Hotkey") : localized("Record New Hotkey", "Hotkey"));
    refreshShortcutRefusal();
}

void GuideView::refreshShortcutRefusal()
{
    if (!shortcutRefusal_) {
        return;
    }
    // Hidden while recording or without a recorder. Otherwise an empty note from the recorder
    // hides the label too.
    const QString note = recording_ || !recorder_ ? QString() : recorder_->refusalNote();
    shortcutRefusal_->setText(note);
    shortcutRefusal_->setVisible(!note.isEmpty());
}

void GuideView::refreshBottomButton()
{
    // The spinner replaces the label while loading. The text is "Continue" on the first page and
    // "Get Started" after it.
    BusySpinner::showInButton(bottomButton_, loading_,
                              idx_ == 0 ? localized("Continue", "Guide") : localized("Get Started", "Guide"));
}

void GuideView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system. Only the first non-spontaneous show does the
    // setup below.
    if (event->spontaneous() || appeared_) {
        return;
    }
    appeared_ = true;
    // Called with false here, unlike promptAccessibility, which passes true. Input monitoring
    // starts only if the call already reports trust.
    const bool granted = services_.accessibilityTrust ? services_.accessibilityTrust(false) : false;
    accessRows_->setGranted(granted);
    if (granted && services_.inputEvents) {
        services_.inputEvents->startMonitoring();
    }
    // Keys that another program held when they were grabbed may be free by now.
    if (services_.shortcuts) {
        services_.shortcuts->retryRefused(GlobalShortcuts::launchApp);
    }
    refreshKeycaps();
    // The F4 shortcut setting is switched on whenever the guide is first shown.
    services_.appState->setEnableF4Shortcut(true);
}

void GuideView::refreshPreferencesData()
{
    accessRows_->refreshAccess();
}

void GuideView::toggleRecording()
{
    // A second press stops recording without a new shortcut and brings the current keys back.
    recording_ = !recording_;
    if (recorder_) {
        if (recording_) {
            recorder_->setFocus(Qt::OtherFocusReason);
        } else {
            // Stopping takes the focus away too, so that no later key press can replace the
            // global shortcut unseen.
            recorder_->clearFocus();
        }
    }
    refreshKeycaps();
}

void GuideView::shortcutDidChange()
{
    // Each recorded shortcut ends recording and takes the focus off the hidden recorder.
    recording_ = false;
    if (recorder_) {
        recorder_->clearFocus();
    }
    refreshKeycaps();
}

void GuideView::clearShortcut()
{
    if (services_.shortcuts) {
        // nullopt removes the launch shortcut. The keycaps are then refreshed from the empty list.
        services_.shortcuts->setShortcut(GlobalShortcuts::launchApp, std::nullopt);
    }
    refreshKeycaps();
}

void GuideView::grantAccessibility()
{
    // When the call reports no trust, a launcher that is showing is dismissed with an empty
    // completion.
    const bool trusted = services_.accessibilityTrust ? services_.accessibilityTrust(true) : false;
    if (trusted) {
        return;
    }
    LauncherWindow* launcher = services_.launcher ? services_.launcher() : nullptr;
    if (launcher && launcher->isVisible()) {
        launcher->dismissLauncher([] {});
    }
}

void GuideView::promptAccessibility()
{
    if (services_.accessibilityTrust) {
        services_.accessibilityTrust(true);
    }
}

void GuideView::applyHotCorner()
{
    if (HotCornersMonitor* monitor = services_.hotCorners) {
        monitor->applyCorner(services_.appState->hotCorner());
    }
}

void GuideView::advance()
{
    // Ignored while the import and rescan run.
    if (loading_) {
        return;
    }
    if (idx_ == 0) {
        idx_ = 1;
        // The first press moves to the setup page: every lane slides one page left with its own
        // delay. Only a second press finishes.
        for (int i = 0; i < lanes_.size(); ++i) {
            lanes_[i]->slideTo(idx_ * pageWidth, slideDelay(Element(i)));
        }
        refreshBottomButton();
        return;
    }
    finish();
}

void GuideView::finish()
{
    // A second finish while the first one's import and rescan run would start them again.
    if (loading_ || finished_) {
        return;
    }
    // The order matters: login item, first-launch flag, spinner on, optional import, and then the
    // rescan whose completion closes the guide.
    if (services_.loginItem) {
        services_.loginItem->setEnabled(startOnLogin_);
    }
    services_.appState->setIsFirstLaunch(false);
    setLoading(true);
    if (importData_ && operations_.nativeDatabasePath && operations_.importNativeLaunchpad) {
        // A failing import is dropped: the guide goes on to the rescan and closes as usual.
        const auto path = operations_.nativeDatabasePath();
        // Only a path result is imported. Any other alternative of the variant, like a failing
        // import, is passed over.
        if (const auto* found = std::get_if<QString>(&path)) {
            (void)operations_.importNativeLaunchpad(*found);
        }
    }
    // The rescan's completion may run after the guide is gone. The weak pointer turns it into a
    // no-op then. Without scanAndSync, done runs at once and the guide closes now.
    QPointer<GuideView> weakSelf(this);
    auto done = [weakSelf] {
        if (weakSelf) {
            weakSelf->setLoading(false);
        }
    };
    if (operations_.scanAndSync) {
        operations_.scanAndSync(done);
    } else {
        done();
    }
}

void GuideView::setLoading(bool loading)
{
    // Closing happens only on the change from true to false: finish sets loading to true, and done
    // sets it back to false, which calls closeGuide.
    if (loading_ == loading) {
        return;
    }
    loading_ = loading;
    refreshBottomButton();
    if (!loading_) {
        closeGuide();
    }
}

void GuideView::closeGuide()
{
    finished_ = true;
    if (onFinished_) {
        onFinished_();
    }
}

void GuideView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(margin, margin, pageWidth, cardHeight);
    // The card's shadow, then the card.
    for (int i = 12; i > 0; --i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 5));
        painter.drawRoundedRect(card.adjusted(-i, -i + 10, i, i + 10), 26 + i, 26 + i);
    }
    QPainterPath shape;
    shape.addRoundedRect(card, 26, 26);
    painter.fillPath(shape, QColor(36, 38, 46, 245));
    // The background picture: a soft wash of colour inside the card.
    QPainterPath inner;
    // The wash is inset 8 pixels with a smaller radius, so a rim of the dark card fill stays
    // around it. Its opacity depends on whether the system appearance is dark.
    inner.addRoundedRect(card.adjusted(8, 8, -8, -8), 18, 18);
    QLinearGradient wash(card.topLeft(), card.bottomRight());
    wash.setColorAt(0, QColor(0x5B, 0x6C, 0xFF, 255));
    wash.setColorAt(0.5, QColor(0xB0, 0x5C, 0xE0, 170));
    wash.setColorAt(1, QColor(0xFF, 0x8A, 0x5B, 215));
    painter.setOpacity(backgroundPictureOpacity(platform::Appearance::current().isDark()));
    painter.fillPath(inner, wash);
    painter.setOpacity(1.0);
    painter.setPen(QPen(QColor(0, 0, 0, 41), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

double GuideView::slideDelay(Element element)
{
    // Logo and shortcut block move at once, the title 0.2 s later, and the tagline and form 0.3 s
    // later. The final return covers values outside the enum's cases.
    switch (element) {
    case Element::title: return 0.2;
    case Element::tagline:
    case Element::form: return 0.3;
    case Element::logo:
    case Element::shortcutBlock: return 0.0;
    }
    return 0.0;
}

void GuideView::addLane(QVBoxLayout* column, Element element, QWidget* content, double home)
{
    auto* lane = new GuideLane(content, home);
    column->addWidget(lane);
    // lanes_ is indexed by element and grows with null entries, so elements can be added in any
    // order.
    if (lanes_.size() <= int(element)) {
        lanes_.resize(int(element) + 1, nullptr);
    }
    lanes_[int(element)] = lane;
}

GuideLane* GuideView::lane(Element element) const
{
    // value() yields nullptr for an index outside the list.
    return lanes_.value(int(element));
}

double GuideView::presentedOffset(Element element) const
{
    return lane(element)->presentedOffset();
}

QWidget* GuideView::slidingContent(Element element) const
{
    return lane(element)->content();
}

} // namespace ambrix
