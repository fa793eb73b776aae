/*
 * Builds and drives the uninstall window's list. The constructor lays out a header (icon, name,
 * selected size), a scrolling list of category headers with item rows, and a footer, then starts a
 * background scan whose result replaces the items. Every selection or disclosure change updates
 * the shared state (`items_`, `selectedItemIDs_`, `collapsedCategories_`) and then rebuilds the
 * rows and the summary from it, so the widgets never hold state of their own. `tearDown` empties
 * all of this and marks the view closed, and each deferred callback checks that mark before
 * touching the view.
 */
#include "uninstall/UninstallContentView.h"

#include "app/PaddedButton.h"
#include "app/StandardWindow.h"
#include "catalog/LocalizedCompare.h"
#include "platform/dispatch/DispatchQueue.h"
#include "uninstall/AppUninstallItemRowView.h"
#include "uninstall/ByteCountFormatter.h"
#include "uninstall/ElidedLabel.h"
#include "uninstall/UninstallCategoryHeaderView.h"
#include "uninstall/UninstallEnvironment.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace ambrix {

namespace {

// Returns a copy of the font `delta` points larger or smaller, never below 6 points. For example,
// a 9-point base with delta -4 gives 6, not 5.
QFont scaledFont(const QFont& base, double delta, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    // A font sized in pixels reports a point size of -1. Its size is then left as it is, and only
    // the weight changes.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(std::max(6.0, font.pointSizeF() + delta));
    }
    font.setWeight(weight);
    return font;
}

// A thin horizontal rule in the palette's text colour, made faint so it separates the header, list
// and footer without drawing the eye.
QFrame* separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette colours = line->palette();
    QColor colour = colours.color(QPalette::WindowText);
    colour.setAlphaF(0.15);
    colours.setColor(QPalette::WindowText, colour);
    line->setPalette(colours);
    return line;
}

// Scales the image to a square of `points` device-independent pixels. A null image gives an empty
// pixmap, so the label shows nothing.
QPixmap iconPixmap(const QImage& image, int points, qreal ratio)
{
    if (image.isNull()) {
        return {};
    }
    // The image is scaled to physical pixels and the pixmap is tagged with the ratio. For example,
    // 48 points at ratio 2 gives a 96×96 pixmap that is laid out at 48×48.
    QPixmap pixmap = QPixmap::fromImage(
        image.scaled(QSize(points, points) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

// The item list passed in is shown at once, and the scan started at the end replaces it.
UninstallContentView::UninstallContentView(LaunchpadAppPtr app, QImage icon, QList<AppUninstallItem> items,
                                           UninstallEnvironment& environment, QWidget* parent)
    : QWidget(parent)
    , app_(std::move(app))
    , identity_(AppIdentity::of(*app_))
    , icon_(std::move(icon))
    , items_(std::move(items))
    , environment_(environment)
    , appIconView_(new QLabel(this))
    , titleLabel_(new ElidedLabel(QString(), Qt::ElideRight, this))
    , sizeLabel_(new QLabel(this))
    , scrollView_(new QScrollArea(this))
    , rowsStackView_(new QWidget)
    , rowsLayout_(new QVBoxLayout(rowsStackView_))
    , loadingIndicator_(new QProgressBar(this))
    , allCheckbox_(new QCheckBox(QCoreApplication::translate("Uninstall", "All"), this))
    , cancelButton_(new PaddedButton(QCoreApplication::translate("Uninstall", "Cancel"), this))
    , removeButton_(new PaddedButton(QCoreApplication::translate("Uninstall", "Move to Trash"), this))
{
    // Every item starts selected.
    for (const AppUninstallItem& item : items_) {
        selectedItemIDs_.insert(item.id);
    }

    // Header: icon, then the name over the selected size.
    appIconView_->setFixedSize(48, 48);
    appIconView_->setAlignment(Qt::AlignCenter);
    appIconView_->setPixmap(iconPixmap(icon_, 48, devicePixelRatioF()));
    // A long name wraps onto a second and a third line, so that it can be read whole; one longer
    // still ends in an ellipsis at the header's edge, never cut through a letter, and is whole in
    // the tool tip.
    titleLabel_->setText(app_->shownName());
    titleLabel_->setFont(scaledFont(font(), 5, QFont::DemiBold));
    // With an ignored horizontal size policy, a long name cannot widen the window; the label takes
    // whatever width the layout gives it.
    titleLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLabel_->setMaximumLineCount(titleLineCount);
    sizeLabel_->setFont(scaledFont(font(), -2));
    QPalette secondary = sizeLabel_->palette();
    secondary.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    sizeLabel_->setPalette(secondary);

    auto* headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(4);
    headerTexts->addWidget(titleLabel_);
    headerTexts->addWidget(sizeLabel_);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 10, 20, 0);
    header->setSpacing(8);
    header->addWidget(appIconView_);
    header->addLayout(headerTexts, 1);

    // The list.
    rowsLayout_->setContentsMargins(0, 10, 0, 10);
    rowsLayout_->setSpacing(0);
    auto* document = new QWidget;
    auto* documentLayout = new QVBoxLayout(document);
    documentLayout->setContentsMargins(0, 0, 0, 0);
    documentLayout->addWidget(rowsStackView_);
    // The stretch below the rows keeps a short list at the top of the scroll area instead of
    // spreading it out.
    documentLayout->addStretch(1);
    scrollView_->setWidget(document);
    // The document tracks the viewport's width, which is why the horizontal scroll bar can stay
    // off.
    scrollView_->setWidgetResizable(true);
    scrollView_->setFrameShape(QFrame::NoFrame);
    // Every listed item starts ticked, so every one must be reachable: a list taller than the
    // window scrolls, with a scroll bar that shows there is more below.
    scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->viewport()->setAutoFillBackground(false);
    document->setAutoFillBackground(false);

    // A range of 0 to 0 makes the progress bar a busy indicator with no amount.
    loadingIndicator_->setRange(0, 0);
    loadingIndicator_->setTextVisible(false);
    loadingIndicator_->setFixedWidth(120);
    loadingIndicator_->hide();
    auto* list = new QGridLayout;
    list->setContentsMargins(20, 0, 20, 0);
    list->addWidget(scrollView_, 0, 0);
    // The indicator shares the scroll area's grid cell, so while a scan runs it sits centred over
    // the list.
    list->addWidget(loadingIndicator_, 0, 0, Qt::AlignCenter);

    // Footer.
    for (PaddedButton* button : {cancelButton_, removeButton_}) {
        button->setContentPadding(QMargins(16, 4, 16, 4));
    }
    removeButton_->setAccented(true);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 0, 20, 20);
    footer->setSpacing(8);
    footer->addWidget(allCheckbox_);
    footer->addStretch(1);
    footer->addWidget(cancelButton_);
    footer->addWidget(removeButton_);
    auto* footerBox = new QWidget(this);
    footerBox->setFixedHeight(63);
    footerBox->setLayout(footer);
    // The footer box has a fixed height, and its controls sit at the bottom of it above the
    // 20-point bottom margin.
    footer->setAlignment(Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addSpacing(20);
    layout->addWidget(separator(this));
    layout->addLayout(list, 1);
    layout->addWidget(separator(this));
    layout->addWidget(footerBox);

    connect(allCheckbox_, &QCheckBox::clicked, this, &UninstallContentView::toggleAll);
    connect(cancelButton_, &QPushButton::clicked, this, &UninstallContentView::cancel);
    connect(removeButton_, &QPushButton::clicked, this, &UninstallContentView::remove);
    // Return works only while the focus is inside this view. It acts only when "Move to Trash" is
    // enabled, so it can never start a removal the button itself would refuse.
    auto* returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(returnKey, &QShortcut::activated, this, [this] {
        if (removeButton_->isEnabled()) {
            removeButton_->click();
        }
    });

    // Rows are built before the summary reads the selection. The scan starts last, because it
    // disables the controls that were just built.
    reloadRows();
    updateSummary();
    startScan();
}

UninstallContentView::~UninstallContentView() = default;

// ---- model and list ----

void UninstallContentView::startScan()
{
    // After `tearDown` no scan starts.
    if (isClosed_) {
        return;
    }
    isScanning_ = true;
    loadingIndicator_->show();
    setControlsEnabled(false);
    QPointer<UninstallContentView> weak(this);
    const AppIdentity app = identity_;
    // The identity and the scan function are copied so that the background closure never touches
    // the view itself. The result comes back on the main queue, and it is dropped if the view was
    // destroyed or closed meanwhile.
    auto scan = environment_.scan;
    environment_.runScan([weak, app, scan] {
        const QList<AppUninstallItem> result = scan(app);
        platform::DispatchQueue::main().async([weak, result] {
            if (weak && !weak->isClosed_) {
                weak->applyScanResult(result);
            }
        });
    });
}

// Replaces the items with the scan result and selects all of them again. Any earlier choice is
// discarded, since the controls were disabled for the whole scan.
void UninstallContentView::applyScanResult(const QList<AppUninstallItem>& result)
{
    if (isClosed_) {
        return;
    }
    items_ = result;
    selectedItemIDs_.clear();
    for (const AppUninstallItem& item : items_) {
        selectedItemIDs_.insert(item.id);
    }
    reloadRows();
    // The scanning flag is cleared only after the rows are rebuilt, so `setControlsEnabled` below
    // reaches the new headers and rows.
    isScanning_ = false;
    loadingIndicator_->hide();
    setControlsEnabled(true);
    updateSummary();
}

// Counts how many of the category's items are selected. For example, 2 of 3 gives
// PartiallyChecked, 3 of 3 Checked, and 0 Unchecked. An empty category counts 0 and so is
// Unchecked.
Qt::CheckState UninstallContentView::selectionState(const QList<AppUninstallItem>& categoryItems) const
{
    const auto selected = std::count_if(categoryItems.begin(), categoryItems.end(),
                                        [&](const AppUninstallItem& item) { return selectedItemIDs_.contains(item.id); });
    if (selected == 0) {
        return Qt::Unchecked;
    }
    return selected == categoryItems.size() ? Qt::Checked : Qt::PartiallyChecked;
}

void UninstallContentView::keepFocusOutOfTheList()
{
    // A focused control that is disabled or goes away hands the focus to the next control of
    // the window, and the scroll area scrolls each one it reaches into sight: the list would
    // jump. The view itself holds the focus meanwhile (Return still reaches "Move to Trash").
    QWidget* focused = window()->focusWidget();
    if (focused && focused != this && isAncestorOf(focused)) {
        setFocus(Qt::OtherFocusReason);
    }
}

void UninstallContentView::reloadRows()
{
    // Focus must leave the old rows before they are removed.
    keepFocusOutOfTheList();
    // Rows may be the sender of the click that asked for this rebuild: they go later.
    while (QLayoutItem* entry = rowsLayout_->takeAt(0)) {
        if (QWidget* widget = entry->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete entry;
    }
    headers_.clear();
    rows_.clear();
    stacks_.clear();
    aliasNotice_ = nullptr;

    // Collects each category once, in the order the items first name it.
    QList<Category> categories;
    for (const AppUninstallItem& item : items_) {
        if (!categories.contains(item.category)) {
            categories.append(item.category);
        }
    }
    // Categories are ordered by their display rank, not by the order the scan returned them.
    std::sort(categories.begin(), categories.end(), [](Category a, Category b) {
        return AppUninstallItem::displayRank(a) < AppUninstallItem::displayRank(b);
    });

    QPointer<UninstallContentView> weak(this);
    LocalizedStandardComparator compare;
    for (const Category category : categories) {
        QList<AppUninstallItem> group;
        for (const AppUninstallItem& item : items_) {
            if (item.category == category) {
                group.append(item);
            }
        }
        // Within a category, rows follow a localized comparison of the display path. Items with
        // equal paths keep their scan order.
        std::stable_sort(group.begin(), group.end(), [&](const AppUninstallItem& a, const AppUninstallItem& b) {
            return compare(a.displayPath, b.displayPath) < 0;
        });
        const bool collapsed = collapsedCategories_.contains(category);
        auto* header = new UninstallCategoryHeaderView(AppUninstallItem::title(category), selectionState(group), !collapsed,
                                                       rowsStackView_);
        // Header and row callbacks capture a weak pointer. A callback fired after the view is
        // destroyed does nothing.
        header->onToggle = [weak, category] {
            if (weak) {
                weak->toggleCategoryCollapsed(category);
            }
        };
        header->onSelectionChanged = [weak, category](bool selected) {
            if (weak) {
                weak->setCategorySelected(category, selected);
            }
        };
        rowsLayout_->addWidget(header);
        headers_.append(header);

        auto* stack = new QWidget(rowsStackView_);
        auto* stackLayout = new QVBoxLayout(stack);
        stackLayout->setContentsMargins(0, 0, 0, 0);
        stackLayout->setSpacing(0);
        for (const AppUninstallItem& item : group) {
            // Collapsed categories still get rows (in a hidden stack), so `rows_` always holds
            // every item.
            auto* row = new AppUninstallItemRowView(item, selectedItemIDs_.contains(item.id), 18, environment_.reveal, stack);
            row->onSelectionChanged = [weak](const QUuid& id, bool selected) {
                if (weak) {
                    weak->setItemSelected(id, selected);
                }
            };
            stackLayout->addWidget(row);
            rows_.append(row);
        }
        stack->setVisible(!collapsed);
        rowsLayout_->addWidget(stack);
        stacks_.append(stack);
    }
    // The notice appears only when the single item is an alias file.
    if (items_.size() == 1 && items_.first().category == Category::aliasFile) {
        addAliasNotice();
    }
}

// Adds a wrapped, secondary-coloured note below the rows. `reloadRows` clears the pointer and this
// rebuilds it, so it exists only while the single-alias case holds.
void UninstallContentView::addAliasNotice()
{
    auto* container = new QWidget(rowsStackView_);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(18, 6, 18, 10);
    aliasNotice_ = new QLabel(QCoreApplication::translate(
                                  "Uninstall", "Only the alias file itself will be removed. The original app and its related "
                                               "files will not be scanned or deleted."),
                              container);
    aliasNotice_->setWordWrap(true);
    aliasNotice_->setFont(scaledFont(font(), -2));
    QPalette secondary = aliasNotice_->palette();
    secondary.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    aliasNotice_->setPalette(secondary);
    layout->addWidget(aliasNotice_);
    rowsLayout_->addWidget(container);
}

void UninstallContentView::setControlsEnabled(bool enabled)
{
    // Focus is moved out before any row is disabled.
    if (!enabled) {
        keepFocusOutOfTheList();
    }
    cancelButton_->setEnabled(enabled);
    // "Move to Trash" also needs at least one selected item.
    removeButton_->setEnabled(enabled && !selectedItemIDs_.isEmpty());
    allCheckbox_->setEnabled(enabled);
    for (UninstallCategoryHeaderView* header : std::as_const(headers_)) {
        header->setItemEnabled(enabled);
    }
    for (AppUninstallItemRowView* row : std::as_const(rows_)) {
        row->setItemEnabled(enabled);
    }
}

// Sums the sizes of the items that are selected. An id with no matching item adds nothing.
qint64 UninstallContentView::selectedTotalSize() const
{
    qint64 total = 0;
    for (const AppUninstallItem& item : items_) {
        if (selectedItemIDs_.contains(item.id)) {
            total += item.size;
        }
    }
    return total;
}

void UninstallContentView::updateSummary()
{
    // "All" is never shown as mixed: it is checked only when the list is non-empty and every item
    // is selected. For example, 4 of 5 selected leaves it unchecked.
    allCheckbox_->setCheckState(!items_.isEmpty() && selectedItemIDs_.size() == items_.size() ? Qt::Checked : Qt::Unchecked);
    // The same rule as in `setControlsEnabled`: no removal while scanning or with nothing
    // selected.
    removeButton_->setEnabled(!isScanning_ && !selectedItemIDs_.isEmpty());
    sizeLabel_->setText(ByteCountFormatter::fileString(selectedTotalSize()));
}

void UninstallContentView::toggleCategoryCollapsed(Category category)
{
    // `QSet::remove` returns false when the category was not collapsed. It is then added, so each
    // call flips the state.
    if (!collapsedCategories_.remove(category)) {
        collapsedCategories_.insert(category);
    }
    reloadRows();
    // Freshly built headers and rows start enabled, so this disables them again if a scan is still
    // running.
    setControlsEnabled(!isScanning_);
    updateSummary();
}

void UninstallContentView::setCategorySelected(Category category, bool selected)
{
    for (const AppUninstallItem& item : std::as_const(items_)) {
        if (item.category == category) {
            if (selected) {
                selectedItemIDs_.insert(item.id);
            } else {
                selectedItemIDs_.remove(item.id);
            }
        }
    }
    // Header and row check boxes are rebuilt so they show the new state.
    reloadRows();
    updateSummary();
}

void UninstallContentView::setItemSelected(const QUuid& id, bool selected)
{
    if (selected) {
        // Selecting an id that is not among the items is ignored. Deselecting one is harmless
        // either way.
        if (std::any_of(items_.begin(), items_.end(), [&](const AppUninstallItem& item) { return item.id == id; })) {
            selectedItemIDs_.insert(id);
        }
    } else {
        selectedItemIDs_.remove(id);
    }
    reloadRows();
    // Freshly built headers and rows start enabled, so this disables them again if a scan is still
    // running.
    setControlsEnabled(!isScanning_);
    updateSummary();
}

void UninstallContentView::toggleAll()
{
    selectedItemIDs_.clear();
    // `clicked` arrives after the check box has toggled, so its state is already the new one.
    // Checked selects every item; anything else leaves none.
    if (allCheckbox_->checkState() == Qt::Checked) {
        for (const AppUninstallItem& item : std::as_const(items_)) {
            selectedItemIDs_.insert(item.id);
        }
    }
    reloadRows();
    updateSummary();
}

void UninstallContentView::cancel()
{
    // When the view is itself the top-level window, there is nothing to close from here.
    if (window() != this) {
        window()->close();
    }
}

void UninstallContentView::tearDown()
{
    // The closed flag comes first, so that callbacks run by the steps below, and any queued ones,
    // see it and stop.
    isClosed_ = true;
    isScanning_ = false;
    loadingIndicator_->hide();
    // The sheet pointer is cleared before the sheet finishes. Its `finished` handler then neither
    // clears it again nor goes on with the run, because the view is already closed.
    if (sheet_) {
        QPointer<QMessageBox> sheet = sheet_;
        sheet_ = nullptr;
        sheet->done(QMessageBox::Cancel);
        sheet->deleteLater();
    }
    // Rows are removed the same way as in `reloadRows`, and deleted later.
    while (QLayoutItem* entry = rowsLayout_->takeAt(0)) {
        if (QWidget* widget = entry->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete entry;
    }
    headers_.clear();
    rows_.clear();
    stacks_.clear();
    aliasNotice_ = nullptr;
    appIconView_->clear();
    items_.clear();
    selectedItemIDs_.clear();
    collapsedCategories_.clear();
    // Removes only this view's connections, so later clicks on the footer controls no longer reach
    // it.
    allCheckbox_->disconnect(this);
    cancelButton_->disconnect(this);
    removeButton_->disconnect(this);
}

} // namespace ambrix
