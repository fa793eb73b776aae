/*
 * Builds the preferences content: a fixed-height bar of tab buttons over a QStackedWidget. The
 * stack starts with one empty placeholder per tab and swaps in the real page the first time that
 * tab is shown. Selecting a tab restyles the buttons, builds the page and fits the window's height
 * to it, animated through heightLayer_, whose display handler resizes the window on each presented
 * frame. Layout requests from the stack and from each built page are caught by eventFilter and
 * passed to pageDidLayout on the next main-queue turn; pageDidLayout refits at once when the
 * height moved by more than half a point. isAdjustingWindowHeight_ blocks refits while a resize is
 * under way.
 */
#include "preferences/PreferencesViewController.h"

#include "app/Localized.h"
#include "platform/anim/BasicAnimation.h"
#include "platform/anim/TimingFunction.h"
#include "platform/dispatch/DispatchQueue.h"
#include "preferences/AboutTabView.h"
#include "preferences/AdvancedTabView.h"
#include "preferences/AppsTabView.h"
#include "preferences/GeneralTabView.h"
#include "preferences/InterfaceTabView.h"
#include "preferences/PreferencesArtwork.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ambrix {

namespace {

QColor accentColor(const QWidget* widget)
{
    return widget->palette().color(QPalette::Highlight);
}

QColor secondaryLabelColor(const QWidget* widget)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    // Unselected tabs use the text colour at 55% opacity, so they follow both light and dark
    // palettes.
    color.setAlphaF(0.55f);
    return color;
}

// Draws the named symbol into a 24×24-point pixmap at the screen's pixel ratio, so at scale 2 the
// buffer is 48×48 pixels and the icon stays sharp.
QIcon tabIcon(const QString& name, const QColor& color, qreal scale)
{
    QPixmap pixmap(QSize(24, 24) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    PreferencesArtwork::drawTabSymbol(painter, QRectF(0, 0, 24, 24), name, color);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

PreferencesViewController::PreferencesViewController(std::function<QWidget*(int)> pageFactory, QWidget* parent)
    : QWidget(parent), pageFactory_(std::move(pageFactory))
{
    setObjectName(QStringLiteral("PreferencesRootView"));
    setFocusPolicy(Qt::StrongFocus);
    resize(400, 540);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window's height follows the page, not the largest page's minimum.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    setupToolbar();
    setupTabView();

    // Each presented animation frame resizes the top-level window to the layer's presented height.
    // Nothing happens while this widget is its own window.
    heightLayer_.setNeedsDisplayHandler([this] {
        if (QWidget* w = window(); w && w != this) {
            const QRectF bounds = heightLayer_.presentation().bounds;
            w->resize(w->width(), int(std::lround(bounds.height())));
        }
    });
}

PreferencesViewController::~PreferencesViewController()
{
    // The handler captures this. Clearing it and the running animations first keeps a late frame
    // from resizing the window through a widget that is being destroyed.
    heightLayer_.setNeedsDisplayHandler(nullptr);
    heightLayer_.removeAllAnimations();
}

QString PreferencesViewController::tabTitle(int index)
{
    switch (index) {
    // Every index other than 0 to 3, negatives included, gets the About title.
    case 0: return localized("General", "Setting Tab");
    case 1: return localized("Interface", "Setting Tab");
    case 2: return localized("Apps", "Setting Tab");
    case 3: return localized("Advanced", "Setting Tab");
    default: return localized("About", "Setting Tab");
    }
}

QString PreferencesViewController::tabImageName(int index)
{
    static const QStringList names{QStringLiteral("General"), QStringLiteral("Interface"), QStringLiteral("Apps"),
                                   QStringLiteral("Advanced"), QStringLiteral("Info")};
    // Any index outside 0 to 4 falls back to the Info symbol, which matches tabTitle's About
    // default.
    return names.value(index, QStringLiteral("Info"));
}

void PreferencesViewController::setupToolbar()
{
    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("PreferencesToolbar"));
    // The bar is exactly as high as the window adds above a page; the separator lies just below
    // it, over the page's first line (which every page leaves empty), so that a page fitted to
    // its height gets all of it.
    toolbar_->setFixedHeight(toolbarHeight);
    layout()->addWidget(toolbar_);
    auto* separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("PreferencesToolbarSeparator"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    // The separator is not in the layout. It is placed by hand at y = toolbarHeight (58), 400 wide
    // and 1 high, and setupTabView raises it over the stack.
    separator->setGeometry(0, toolbarHeight, 400, 1);
    separator_ = separator;
    for (int i = 0; i < tabCount; ++i) {
        // Buttons are 72 wide and placed side by side from x = 20, so the fifth runs from 308 to
        // 380 inside the 400-wide bar. Each one's top is at 58 − 8 − 48 = 2.
        QToolButton* button = makeTabButton(tabImageName(i), tabTitle(i), i);
        // Placed by frame; 8 pt from the bar's bottom in the bar's unflipped coordinates.
        button->setGeometry(20 + 72 * i, toolbarHeight - 8 - 48, 72, 48);
        buttons_.insert(i, button);
    }
    // Gives every button its icon and colours before the first paint.
    restyleButtons();
}

QToolButton* PreferencesViewController::makeTabButton(const QString& imageName, const QString& title, int index)
{
    auto* button = new QToolButton(toolbar_);
    button->setObjectName(QStringLiteral("PreferencesTab_") + imageName);
    button->setText(title);
    button->setProperty("tabImage", imageName);
    button->setProperty("tabIndex", index);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    QFont font = button->font();
    font.setPixelSize(12);
    button->setFont(font);
    // The index is captured by value, so each button selects its own tab.
    connect(button, &QToolButton::clicked, this, [this, index] { selectTab(index); });
    return button;
}

void PreferencesViewController::restyleButtons()
{
    if (separator_) {
        QPalette palette = separator_->palette();
        QColor line = this->palette().color(QPalette::WindowText);
        // The separator line is the text colour at 12% opacity, so it stays faint in both light
        // and dark palettes.
        line.setAlphaF(0.12f);
        palette.setColor(QPalette::WindowText, line);
        separator_->setPalette(palette);
    }
    for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it) {
        QToolButton* button = it.value();
        // The selected button shows an accent-coloured symbol and text over a fill of the text
        // colour at 8%. The others use the 55% secondary colour on a transparent background.
        const bool selected = it.key() == selectedTabIndex_;
        const QColor color = selected ? accentColor(this) : secondaryLabelColor(this);
        button->setIcon(tabIcon(button->property("tabImage").toString(), color, devicePixelRatioF()));
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.08f);
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 6px; color: %1; background: %2; }")
                                  .arg(color.name(QColor::HexArgb),
                                       selected ? fill.name(QColor::HexArgb) : QStringLiteral("transparent")));
        button->setProperty("selectedTab", selected);
    }
}

void PreferencesViewController::selectTab(int index)
{
    // Stored first because restyleButtons, showTab's setCurrentIndex and nameWindowAfterTab all
    // read selectedTabIndex_.
    selectedTabIndex_ = index;
    // Drops the previous tab's height. If the fit below returns early because a resize is already
    // under way, the next pageDidLayout then refits instead of comparing against another page's
    // number.
    lastMeasuredContentHeight_.reset();
    restyleButtons();
    // An index outside the stack only restyles the buttons; showTab and measureContentHeight
    // reject it too.
    if (index >= 0 && index < tabView_->count()) {
        tabView_->setCurrentIndex(index);
    }
    showTab(index);
    fitWindowHeight(index, true);
    nameWindowAfterTab();
}

void PreferencesViewController::nameWindowAfterTab()
{
    // Taskbars and window switchers list the window by its title.
    if (QWidget* w = window(); w && w != this && selectedTabIndex_ >= 0 && selectedTabIndex_ < tabCount) {
        w->setWindowTitle(tabTitle(selectedTabIndex_));
    }
}

void PreferencesViewController::setupTabView()
{
    tabView_ = new QStackedWidget(this);
    tabView_->setObjectName(QStringLiteral("PreferencesTabView"));
    layout()->addWidget(tabView_);
    // Layout requests on the stack itself are watched here. Each page gets its own filter once
    // showTab builds it.
    tabView_->installEventFilter(this);
    for (int i = 0; i < tabCount; ++i) {
        // Placeholders keep one stack entry per tab, so tab indexes and stack indexes stay equal
        // before any page exists.
        auto* placeholder = new QWidget(tabView_);
        placeholders_.append(placeholder);
        tabView_->addWidget(placeholder);
    }
    // Only the selected page is built now (General at start); the other tabs stay placeholders
    // until they are shown.
    showTab(selectedTabIndex_);
    // The stack was added after the separator and starts at y = 58, so it would cover the
    // separator's line; raising the separator keeps the line on top.
    if (auto* separator = findChild<QFrame*>(QStringLiteral("PreferencesToolbarSeparator"))) {
        separator->raise();
    }
}

void PreferencesViewController::showTab(int index)
{
    // A negative or out-of-range index, or a tab that is already built, leaves everything as it
    // is. Repeated calls from viewDidAppear and windowDidBecomeKey therefore cost nothing.
    if (index < 0 || tabControllers_.contains(index) || index >= tabView_->count()) {
        return;
    }
    // A supplied factory replaces the standard pages. When it returns null the placeholder stays,
    // and a later call may try again.
    QWidget* page = pageFactory_ ? pageFactory_(index) : makeTabController(index);
    if (!page) {
        return;
    }
    tabControllers_.insert(index, page);
    QWidget* old = tabView_->widget(index);
    // The page is inserted at the placeholder's index, which pushes the placeholder one place
    // down. Removing the placeholder afterwards leaves the stack's indexes matching the tabs.
    tabView_->insertWidget(index, page);
    tabView_->removeWidget(old);
    delete old;
    // The placeholder was just deleted, so its entry is cleared.
    placeholders_[index] = nullptr;
    // Inserting and removing can move the stack's current page, so the selected tab is restored,
    // or tab 0 when the selection is out of range.
    tabView_->setCurrentIndex(selectedTabIndex_ >= 0 && selectedTabIndex_ < tabView_->count() ? selectedTabIndex_ : 0);
    // Lets eventFilter see this page's layout requests so that the window follows its height.
    page->installEventFilter(this);
}

QWidget* PreferencesViewController::makeTabController(int index)
{
    switch (index) {
    case 1: return new InterfaceTabView;
    case 2: return new AppsTabView;
    case 3: return new AdvancedTabView;
    case 4: return new AboutTabView;
    default: return new GeneralTabView;
    }
}

void PreferencesViewController::tearDownTabs()
{
    // Works on a copy and clears the map first, so no page counts as built while the pages are
    // being swapped out.
    const auto controllers = tabControllers_;
    tabControllers_.clear();
    for (auto it = controllers.cbegin(); it != controllers.cend(); ++it) {
        if (QWidget* page = it.value()) {
            page->removeEventFilter(this);
            const int at = tabView_->indexOf(page);
            // Each page is replaced by a fresh placeholder at its own stack index. The stack keeps
            // tabCount entries, and showTab can rebuild the page later.
            auto* placeholder = new QWidget(tabView_);
            tabView_->insertWidget(at, placeholder);
            tabView_->removeWidget(page);
            page->hide();
            page->setParent(nullptr);
            // deleteLater defers the deletion to the event loop, so code still running with a
            // pointer to the page is not left with a destroyed object.
            page->deleteLater();
            placeholders_[it.key()] = placeholder;
        }
    }
    // With no pages left, the last height means nothing, and the next fit measures afresh.
    lastMeasuredContentHeight_.reset();
}

double PreferencesViewController::fittingHeight(QWidget* page) const
{
    // A row added deep inside a page (a hidden application's row in a form's list) reaches the
    // page's own layout one posted layout request per level: deliver those now, so that the page
    // is measured with what it holds, not with what its layouts cached before the change.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout* pageLayout = page->layout()) {
        pageLayout->activate();
    }
    const int width = this->width();
    // Prefers height-for-width at this widget's current width (400 inside the window) and falls
    // back to the size hint. A negative answer also falls back.
    int h = page->hasHeightForWidth() ? page->heightForWidth(width) : page->sizeHint().height();
    if (h < 0) {
        h = page->sizeHint().height();
    }
    // The page never gets less than its own minimum, which would push its bottom out of the window.
    h = std::clamp(h, page->minimumHeight(), page->maximumHeight());
    return std::ceil(double(h));
}

std::optional<double> PreferencesViewController::measureContentHeight(int index)
{
    if (index < 0 || index >= tabView_->count()) {
        return std::nullopt;
    }
    QWidget* page = tabControllers_.value(index);
    if (!page) {
        return std::nullopt;
    }
    // Activates the outer layout first, so the page has its current width before it is measured.
    layout()->activate();
    const double h = fittingHeight(page);
    // A page that measures 0 yields no height, and fitWindowHeight then leaves the window alone.
    return h > 0 ? std::optional<double>(h) : std::nullopt;
}

void PreferencesViewController::fitWindowHeight(int index, bool animated, std::optional<double> contentHeight)
{
    QWidget* w = window();
    // Nothing is done while this widget is its own window or while a resize is under way. Requests
    // that arrive in the meantime are dropped, and the animation's completion looks again.
    if (!w || w == this || isAdjustingWindowHeight_) {
        return;
    }
    const std::optional<double> h = contentHeight ? contentHeight : measureContentHeight(index);
    if (!h) {
        return;
    }
    // The window's height is the page's height plus the 58-point bar, so a page of 400 gives 458.
    const double target = *h + toolbarHeight;
    const double current = w->height();
    const double delta = target - current;
    // Recorded even when no resize follows, so that pageDidLayout compares later heights against
    // it.
    lastMeasuredContentHeight_ = h;
    // A difference of half a point or less leaves the window as it is.
    if (std::abs(delta) <= 0.5) {
        return;
    }
    isAdjustingWindowHeight_ = true;
    const int targetHeight = int(std::lround(target));
    if (!animated) {
        // Stops any running slide, so that its frames do not overwrite the height set here.
        heightLayer_.removeAllAnimations();
        heightLayer_.setBounds(QRectF(0, 0, w->width(), targetHeight));
        // The top edge stays: a Qt window grows and shrinks at its bottom.
        w->resize(w->width(), targetHeight);
        isAdjustingWindowHeight_ = false;
        return;
    }
    // The model bounds take the final height now. The animation only changes the presented bounds,
    // from the current height to the target over 0.24 s with ease-in-ease-out timing.
    heightLayer_.setBounds(QRectF(0, 0, w->width(), targetHeight));
    platform::BasicAnimation animation(QStringLiteral("bounds"));
    animation.setFromValue(QRectF(0, 0, w->width(), current));
    animation.setToValue(QRectF(0, 0, w->width(), targetHeight));
    animation.setDuration(tabSwitchAnimationDuration);
    animation.setTimingFunction(platform::TimingFunction::easeInEaseOut());
    // The completion may run after the controller is gone; the QPointer then makes it do nothing.
    QPointer<PreferencesViewController> weakSelf(this);
    animation.setCompletion([weakSelf, targetHeight](bool) {
        if (!weakSelf) {
            return;
        }
        if (QWidget* window = weakSelf->window(); window && window != weakSelf.data()) {
            // Sets the exact final height, whatever the last presented frame left.
            window->resize(window->width(), targetHeight);
        }
        weakSelf->isAdjustingWindowHeight_ = false;
        // The page may have changed while its requests were dropped: one more look, which resizes
        // only when its height now differs.
        weakSelf->pageDidLayout(weakSelf->selectedTabIndex_);
    });
    heightLayer_.add(animation, QStringLiteral("windowHeight"));
}

void PreferencesViewController::pageDidLayout(int index)
{
    // Only the selected page drives the window's height; layout passes of other pages are ignored.
    if (index != selectedTabIndex_ || index < 0 || index >= tabView_->count()) {
        return;
    }
    QWidget* page = tabControllers_.value(index);
    if (!page) {
        return;
    }
    layout()->activate();
    const double h = fittingHeight(page);
    if (h <= 0) {
        return;
    }
    // For example, a stored 400 and a new 436 (a row slid in) differ by 36, so the window goes at
    // once to 494. A new 400.4 changes nothing.
    if (!lastMeasuredContentHeight_ || std::abs(h - *lastMeasuredContentHeight_) > 0.5) {
        fitWindowHeight(index, false, h);
    }
}

void PreferencesViewController::viewDidAppear()
{
    // Each time the widget is shown, the selected page is built if needed and the window is set to
    // its height without animation.
    showTab(selectedTabIndex_);
    fitWindowHeight(selectedTabIndex_, false);
    nameWindowAfterTab();
}

void PreferencesViewController::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The desktop turned light or dark: the tab symbols and the bar are drawn from the palette.
    if (event->type() == QEvent::PaletteChange) {
        restyleButtons();
    }
}

void PreferencesViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    viewDidAppear();
}

bool PreferencesViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && watched == tabView_) {
        QPointer<PreferencesViewController> weakSelf(this);
        // Deferred to the next main-queue turn, by which time the pending layout pass has run. The
        // QPointer drops the call if the controller was destroyed.
        platform::DispatchQueue::main().async([weakSelf] {
            if (weakSelf) {
                weakSelf->pageDidLayout(weakSelf->selectedTabIndex_);
            }
        });
    } else if (event->type() == QEvent::LayoutRequest) {
        // A request from a built page is passed on with that page's index. pageDidLayout ignores
        // it unless that tab is selected.
        for (auto it = tabControllers_.cbegin(); it != tabControllers_.cend(); ++it) {
            if (it.value() == watched) {
                // A page's layout callback runs on the turn after its layout pass.
                const int index = it.key();
                QPointer<PreferencesViewController> weakSelf(this);
                platform::DispatchQueue::main().async([weakSelf, index] {
                    if (weakSelf) {
                        weakSelf->pageDidLayout(index);
                    }
                });
                break;
            }
        }
    }
    // The event is never consumed, so the watched widget still lays itself out.
    return QWidget::eventFilter(watched, event);
}

} // namespace ambrix
