/*
 * Builds the search bar's glass pill and turns typing into debounced query reports. Typing reaches
 * handleTextChange() through the field's onTextChanged callback; that updates which buttons show,
 * reports the raw text through onQueryTyped and schedules a report on the main queue. Each
 * keystroke cancels the previous pending report, so only the last edit is delivered, after
 * debounceInterval, as (new query, last reported query); lastQuery_ then moves forward.
 * clearSearch() bypasses the wait, reporting the empty query at once. Layout uses fixed y-up
 * frames converted to widget coordinates on each resize.
 */
#include "grid/LaunchpadSearchView.h"

#include "app/AssetCatalog.h"
#include "app/ImageView.h"
#include "app/LaunchpadConfig.h"
#include "app/Localized.h"
#include "controls/GlassEffectView.h"
#include "controls/LaunchpadTextField.h"
#include "grid/SearchBarSymbols.h"
#include "platform/ui/ScreenCoordinates.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>

namespace ambrix {

namespace {

const QColor kSecondaryWhite = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.6f);

// An image-only button in the toolbar manner: no bezel, a soft round highlight under the pointer
// and while pressed. The glyph is drawn at `glyphSide` points, centred.
class SearchBarButton : public QAbstractButton {
public:
    SearchBarButton(const NamedImage& image, qreal glyphSide, const QColor& tint, QWidget* parent)
        : QAbstractButton(parent), image_(image), glyphSide_(glyphSide), tint_(tint)
    {
        setFocusPolicy(Qt::NoFocus);
        // WA_Hover makes entering and leaving repaint the button, so the highlight follows the
        // pointer.
        setAttribute(Qt::WA_Hover);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    // The highlight is drawn first, so the glyph sits on top of it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        if (isDown() || underMouse()) {
            painter.setPen(Qt::NoPen);
            // The round highlight is brighter while pressed (alpha 0.18) than while hovered (0.1),
            // inset one pixel from the edge.
            painter.setBrush(QColor::fromRgbF(1.0f, 1.0f, 1.0f, isDown() ? 0.18f : 0.1f));
            painter.drawEllipse(bounds.adjusted(1, 1, -1, -1));
        }
        if (image_.isNull()) {
            return;
        }
        const QRectF glyph(bounds.center().x() - glyphSide_ / 2.0, bounds.center().y() - glyphSide_ / 2.0, glyphSide_,
                           glyphSide_);
        QColor tint = tint_;
        if (underMouse() || isDown()) {
            // Under the pointer the glyph brightens by 0.25 alpha, capped at 1: the clear glyph
            // goes from 0.6 to 0.85 and the settings glyph from 0.75 to 1.0.
            tint.setAlphaF(std::min<float>(1.0f, tint.alphaF() + 0.25f));
        }
        image_.draw(painter, glyph, tint);
    }

private:
    NamedImage image_;
    qreal glyphSide_;
    QColor tint_;
};

// The update dot at the settings button's top right corner; clicks pass through it.
class UpdateBadgeDot : public QWidget {
public:
    explicit UpdateBadgeDot(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AssetCatalog::colorNamed(QStringLiteral("NewBadge")));
        painter.drawEllipse(QRectF(rect()));
    }
};

} // namespace

SearchViewLayout SearchViewLayout::forBounds(const QSizeF& bounds)
{
    SearchViewLayout layout;
    // Only the glass frame depends on the bounds; the other frames are fixed for the 240 × 40 size
    // hint.
    layout.glassFrame = QRectF(QPointF(0, 0), bounds);
    layout.searchIconFrame = QRectF(12, 8, 24, 24);
    layout.inputFieldFrame = QRectF(41, 4, 160, 24);
    layout.clearButtonFrame = QRectF(206, 8, 24, 24);
    // Settings and clear share one frame; updateButtonsVisibility() shows at most one of them.
    layout.settingsButtonFrame = layout.clearButtonFrame;
    // In y-up terms the 8-point badge spans x 222–230 and y 22–30, the upper right corner of the
    // 206–230 × 8–32 button frame.
    layout.updateBadgeFrame = QRectF(222, 22, 8, 8);
    return layout;
}

LaunchpadSearchView::LaunchpadSearchView(QWidget* parent)
    : QWidget(parent),
      inputField_(new LaunchpadTextField),
      glassView_(new GlassEffectView(this)),
      contentView_(new QWidget),
      searchIcon_(new ImageView(contentView_)),
      clearButton_(new SearchBarButton(SearchBarSymbols::clearImage(), 14.0, kSecondaryWhite, contentView_)),
      settingsButton_(new SearchBarButton(SearchBarSymbols::moreImage(), 18.0, QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.75f),
                                          contentView_)),
      updateBadge_(new UpdateBadgeDot(contentView_))
{
    setAttribute(Qt::WA_TranslucentBackground);
    resize(sizeHint());
    setupViews();
}

LaunchpadSearchView::~LaunchpadSearchView()
{
    // Cancelling first stops a pending report from running after the view is gone.
    platform::cancelAndReset(debounceTask_);
    // Clearing the callback keeps the field from calling back into this view during destruction.
    inputField_->onTextChanged = nullptr;
}

void LaunchpadSearchView::setupViews()
{
    contentView_->setAttribute(Qt::WA_TranslucentBackground);
    searchIcon_->setImage(SearchBarSymbols::searchImage());
    searchIcon_->setTintColor(kSecondaryWhite);

    setupInputField();

    clearButton_->setAccessibleName(localized("Clear search", "Search"));
    // The field starts empty, so the bar starts with only the settings button.
    clearButton_->hide();
    connect(clearButton_, &QAbstractButton::clicked, this, [this] { clearSearch(); });

    settingsButton_->show();
    connect(settingsButton_, &QAbstractButton::clicked, this, [this] {
        if (onSettingsButtonClicked) {
            onSettingsButtonClicked(settingsButton_);
        }
    });

    updateBadge_->hide();
    // The badge is raised so it draws over the settings button, its sibling in the content view.
    updateBadge_->raise();

    glassView_->setTintColor(AssetCatalog::colorNamed(QStringLiteral("SearchGlassTint")));
    glassView_->setCornerRadius(cornerRadius);
    // The content view is handed to the glass view, which hosts it; relayout() must then run so
    // every part gets its frame.
    glassView_->setContentView(contentView_);
    relayout();
}

void LaunchpadSearchView::setupInputField()
{
    inputField_->setParent(contentView_);
    inputField_->setPlaceholderText(localized("Search Applications", "Search"));
    inputField_->setFont(LaunchpadConfig::systemFont(LaunchpadConfig::bodyTextSize));
    // The text sits at the top of its frame, which puts it on the bar's middle line.
    inputField_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Every edit of the field enters the view through this callback.
    inputField_->onTextChanged = [this] { handleTextChange(); };
}

void LaunchpadSearchView::handleTextChange()
{
    const QString text = inputField_->stringValue();
    updateButtonsVisibility();
    // The previous query passed on is the last reported one, not the last typed one, so a burst of
    // edits is reported as a single change.
    scheduleDebouncedQuery(text, lastQuery_);
    if (onQueryTyped) {
        onQueryTyped(text);
    }
}

void LaunchpadSearchView::scheduleDebouncedQuery(const QString& newQuery, const QString& previousQuery)
{
    // The wait runs on the main queue itself, so that cancelling it is final: a report cleared
    // away can never still be on its way to the grid.
    platform::cancelAndReset(debounceTask_);
    // The weak pointer makes the task do nothing if the view has been destroyed before the delay
    // runs out.
    QPointer<LaunchpadSearchView> weak(this);
    debounceTask_ = platform::DispatchWorkItem::make([weak, newQuery, previousQuery] {
        if (weak) {
            weak->deliverQuery(newQuery, previousQuery);
        }
    });
    platform::DispatchQueue::main().asyncAfter(debounceInterval, debounceTask_);
}

void LaunchpadSearchView::deliverQuery(const QString& newQuery, const QString& previousQuery)
{
    // The task is dropped before the callback, so hasPendingQuery() is already false inside it.
    debounceTask_.reset();
    if (onDebouncedQueryChanged) {
        onDebouncedQueryChanged(newQuery, previousQuery);
    }
    // lastQuery_ changes after the callback, so during the report lastQuery() still equals its
    // previous query.
    lastQuery_ = newQuery;
}

bool LaunchpadSearchView::clearSearch()
{
    if (inputField_->stringValue().isEmpty()) {
        return false;
    }
    inputField_->setStringValue(QString());
    updateButtonsVisibility();
    // The pending report is dropped, so an older typed query cannot arrive after the empty one.
    platform::cancelAndReset(debounceTask_);
    if (onDebouncedQueryChanged) {
        onDebouncedQueryChanged(QString(), lastQuery_);
    }
    lastQuery_.clear();
    return true;
}

void LaunchpadSearchView::updateButtonsVisibility()
{
    const bool empty = inputField_->stringValue().isEmpty();
    clearButton_->setHidden(empty);
    settingsButton_->setHidden(!empty);
    // The badge shows only when the field is empty and an update is flagged, since it sits on the
    // settings button.
    updateBadge_->setHidden(!(empty && isUpdateBadgeVisible_));
}

void LaunchpadSearchView::relayout()
{
    const SearchViewLayout layout = SearchViewLayout::forBounds(QSizeF(size()));
    // Frames are flipped against the bar's own height; the content view fills the glass, so its
    // children take the same conversion.
    const auto coordinates = platform::ScreenCoordinates::forMainDisplayHeight(height());
    const auto place = [&](QWidget* widget, const QRectF& frame) { widget->setGeometry(coordinates.toTopLeft(frame).toRect()); };
    place(glassView_, layout.glassFrame);
    // The content view fills the glass; its children use the same coordinates as the bar.
    place(searchIcon_, layout.searchIconFrame);
    place(inputField_, layout.inputFieldFrame);
    place(clearButton_, layout.clearButtonFrame);
    place(settingsButton_, layout.settingsButtonFrame);
    place(updateBadge_, layout.updateBadgeFrame);
}

void LaunchpadSearchView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void LaunchpadSearchView::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from reaching the widgets behind the bar, and a click anywhere
    // on the bar focuses the field.
    event->accept();
    if (!inputField_->isFirstResponder()) {
        inputField_->becomeFirstResponder();
    }
}

void LaunchpadSearchView::mouseReleaseEvent(QMouseEvent* event)
{
    // The release is accepted for the same reason, so it does not reach the widgets behind the bar
    // without its press.
    event->accept();
}

} // namespace ambrix
