#pragma once

#include "app/GlobalShortcuts.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace ambrix {

// The control that records the shortcut of one name: it shows the shortcut, records the next
// key combination while it has the keyboard focus, and stores it through GlobalShortcuts.
// While it records, every global shortcut is let go so that the keys reach it. Escape ends
// recording without a change; Delete or Backspace alone removes the shortcut; the clear mark
// at the right edge removes it too. A shortcut that could not be grabbed (another program holds
// the keys) is drawn in the warning colour, with the reason as its tool tip, from the moment it
// is recorded.
class ShortcutRecorder : public QWidget {
    Q_OBJECT

public:
    explicit ShortcutRecorder(const QString& name, GlobalShortcuts& shortcuts = GlobalShortcuts::shared(),
                              QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    QString name() const { return name_; }
    bool isRecording() const { return recording_; }
    // The text the control shows now, and as much of it as its width holds.
    QString text() const;
    QString shownText() const;
    // Why the shown shortcut does not work, in the words the pages show under it; empty while it
    // works (or while recording).
    QString refusalNote() const;
    // The words for a refusal: "Taken by another program", "Not available in this session".
    static QString refusalText(ShortcutRefusal refusal);

    // Wide enough for the shortcut it shows and for either prompt, so that none is cut short.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // Something was recorded or removed (the new shortcut, or none).
    void shortcutChanged(const std::optional<ambrix::Shortcut>& shortcut);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setRecording(bool recording);
    void store(const std::optional<Shortcut>& shortcut);
    QRect clearMarkRect() const;
    QRect textRect() const;
    bool showsClearMark() const;
    void refreshRefusal();

    QString name_;
    QPointer<GlobalShortcuts> shortcuts_;
    bool recording_ = false;
};

} // namespace ambrix
