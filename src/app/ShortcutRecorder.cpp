/*
 * Provides a focusable field that records the global shortcut for one name in a GlobalShortcuts
 * registry. A click toggles recording, and keyboard focus starts it. While recording, the registry
 * is paused. The next complete key combination, or an unmodified Backspace or Delete to clear the
 * shortcut, goes through store(), which writes it to the registry, ends recording and emits
 * shortcutChanged. Escape or losing focus ends recording with no change. The tooltip, frame colour
 * and text colour follow the registry's refusal for this name, and refreshRefusal() reruns
 * whenever the registry reports a change to that name.
 */
#include "app/ShortcutRecorder.h"

#include "app/Localized.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ambrix {

namespace {
// Side of the round clear mark; the text is inset by this plus 4 on both sides while the mark
// shows.
constexpr int clearMarkSize = 14;
constexpr int padding = 8;
// The pages' warning red, as under the hot-corner picker.
const QColor refusedColour(0xE0, 0x44, 0x3E);
} // namespace

ShortcutRecorder::ShortcutRecorder(const QString& name, GlobalShortcuts& shortcuts, QWidget* parent)
    : QWidget(parent)
    , name_(name)
    , shortcuts_(&shortcuts)
{
    setFocusPolicy(Qt::StrongFocus);
    // With input methods disabled, key presses arrive as plain key events and are not composed
    // into text.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setCursor(Qt::PointingHandCursor);
    // Both registry signals carry the name that changed, so other recorders' updates are ignored
    // here.
    connect(&shortcuts, &GlobalShortcuts::shortcutChanged, this, [this](const QString& changed) {
        if (changed == name_) {
            refreshRefusal();
        }
    });
    connect(&shortcuts, &GlobalShortcuts::refusalChanged, this, [this](const QString& changed) {
        if (changed == name_) {
            refreshRefusal();
        }
    });
    // Sets the initial tooltip and size before any signal arrives.
    refreshRefusal();
}

ShortcutRecorder::~ShortcutRecorder()
{
    // Ending recording here unpauses the registry, so a recorder destroyed mid-recording does not
    // leave global shortcuts paused.
    setRecording(false);
}

QString ShortcutRecorder::text() const
{
    if (recording_) {
        return localized("Press Shortcut", "Shortcut recorder");
    }
    const std::optional<Shortcut> current = shortcuts_ ? shortcuts_->shortcut(name_) : std::nullopt;
    if (!current) {
        return localized("Record Shortcut", "Shortcut recorder");
    }
    return current->displayText();
}

QString ShortcutRecorder::refusalText(ShortcutRefusal refusal)
{
    switch (refusal) {
    case ShortcutRefusal::taken: return localized("Taken by another program", "Shortcut recorder");
    case ShortcutRefusal::unavailable: return localized("Not available in this session", "Shortcut recorder");
    case ShortcutRefusal::none: break;
    }
    return {};
}

QString ShortcutRecorder::refusalNote() const
{
    // No refusal is shown while recording, so the frame and text drop the warning red until
    // recording ends.
    if (recording_ || !shortcuts_) {
        return {};
    }
    return refusalText(shortcuts_->refusal(name_));
}

void ShortcutRecorder::refreshRefusal()
{
    setToolTip(refusalNote());
    // Another shortcut may need another width.
    updateGeometry();
    update();
}

QSize ShortcutRecorder::sizeHint() const
{
    // Measured in fractions and rounded up: a text is cut as soon as it is a fraction too wide.
    const QFontMetricsF metrics(font());
    // The width covers both placeholders and the current shortcut, so it does not jump when
    // recording toggles. For a widest text of 97.3: ceil gives 98, plus 1, plus 16 padding, plus
    // 36 mark room, for 151.
    qreal textWidth = std::max(metrics.horizontalAdvance(localized("Record Shortcut", "Shortcut recorder")),
                               metrics.horizontalAdvance(localized("Press Shortcut", "Shortcut recorder")));
    if (const std::optional<Shortcut> current = shortcuts_ ? shortcuts_->shortcut(name_) : std::nullopt) {
        textWidth = std::max(textWidth, metrics.horizontalAdvance(current->displayText()));
    }
    // The clear mark's room on both sides keeps the text centred.
    return {int(std::ceil(textWidth)) + 1 + 2 * padding + 2 * (clearMarkSize + 4), fontMetrics().height() + 10};
}

QRect ShortcutRecorder::textRect() const
{
    QRect rect = this->rect().adjusted(padding, 0, -padding, 0);
    if (showsClearMark()) {
        rect.adjust(clearMarkSize + 4, 0, -(clearMarkSize + 4), 0);
    }
    return rect;
}

QString ShortcutRecorder::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, textRect().width());
}

bool ShortcutRecorder::showsClearMark() const
{
    return !recording_ && shortcuts_ && shortcuts_->shortcut(name_).has_value();
}

QRect ShortcutRecorder::clearMarkRect() const
{
    // Right-aligned inside the padding and centred vertically: for a 151 by 30 widget the mark
    // sits at x 129, y 8.
    return {width() - padding - clearMarkSize, (height() - clearMarkSize) / 2, clearMarkSize, clearMarkSize};
}

void ShortcutRecorder::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts a 1-pixel pen on whole pixels, so the outline is not blurred
    // across two.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPalette& colours = palette();
    // Recording takes priority over refusal; otherwise the red frame appears only when the
    // registry refuses this name.
    const QColor frameColour = recording_ ? colours.color(QPalette::Highlight)
        : refusalNote().isEmpty()         ? colours.color(QPalette::Mid)
                                          : refusedColour;
    painter.setPen(QPen(frameColour, recording_ ? 1.5 : 1.0));
    painter.setBrush(colours.color(QPalette::Base));
    painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);

    const bool placeholder = recording_ || !shortcuts_ || !shortcuts_->shortcut(name_).has_value();
    const bool refused = !refusalNote().isEmpty();
    // A refusal colours the text red even over the placeholder.
    painter.setPen(refused       ? refusedColour
                       : placeholder ? colours.color(QPalette::PlaceholderText)
                                     : colours.color(QPalette::Text));
    painter.drawText(textRect(), Qt::AlignCenter, shownText());

    if (showsClearMark()) {
        const QRectF mark = clearMarkRect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.color(QPalette::Mid));
        painter.drawEllipse(mark);
        painter.setPen(QPen(colours.color(QPalette::Base), 1.5, Qt::SolidLine, Qt::RoundCap));
        // A 4.5 inset on each side leaves a 5 by 5 cross centred in the 14-point circle.
        const QRectF cross = mark.adjusted(4.5, 4.5, -4.5, -4.5);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
    }
}

void ShortcutRecorder::setRecording(bool recording)
{
    // Skipping an unchanged state avoids pausing or unpausing the registry twice.
    if (recording_ == recording) {
        return;
    }
    recording_ = recording;
    if (shortcuts_) {
        shortcuts_->setPaused(recording);
    }
    refreshRefusal();
}

void ShortcutRecorder::store(const std::optional<Shortcut>& shortcut)
{
    if (shortcuts_) {
        shortcuts_->setShortcut(name_, shortcut);
    }
    setRecording(false);
    emit shortcutChanged(shortcut);
}

bool ShortcutRecorder::event(QEvent* event)
{
    // Tab and Shift+Tab are shortcuts like any other while recording, not focus moves.
    if (recording_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event)
{
    if (!recording_) {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            setRecording(true);
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    // Only these four modifiers count, so a keypad flag alone does not stop Escape from
    // cancelling.
    const Qt::KeyboardModifiers held = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held == Qt::NoModifier && event->key() == Qt::Key_Escape) {
        setRecording(false);
        return;
    }
    if (held == Qt::NoModifier && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
        store(std::nullopt);
        return;
    }
    // fromKeyPress gives none for an incomplete combination, which leaves recording running.
    if (const std::optional<Shortcut> recorded = Shortcut::fromKeyPress(event->key(), event->modifiers())) {
        store(recorded);
    }
    // Anything else (a modifier alone, a plain letter) waits for a complete combination.
    event->accept();
}

void ShortcutRecorder::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The hit area reaches 3 pixels past the mark on each side, which makes the small mark easier
    // to click.
    if (showsClearMark() && clearMarkRect().adjusted(-3, -3, 3, 3).contains(event->position().toPoint())) {
        store(std::nullopt);
        return;
    }
    // A mouse focus reason keeps focusInEvent from starting recording, so the toggle below is the
    // only change. Without it, focus-in would start recording and the toggle would stop it at
    // once.
    setFocus(Qt::MouseFocusReason);
    setRecording(!recording_);
}

void ShortcutRecorder::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Recording follows the focus, so that a view may bind its focus state to the recorder.
    if (event->reason() != Qt::MouseFocusReason) {
        setRecording(true);
    }
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Moving focus away cancels recording and unpauses the registry.
    setRecording(false);
}

} // namespace ambrix
