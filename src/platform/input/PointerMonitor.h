#pragma once

#include <QString>
#include <Qt>

#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace ambrix::platform {

// What a global pointer monitor reports.
enum class PointerEventKind { motion, leftButtonDown, rightButtonDown };

// Pointer events anywhere on the screen, whichever window is under the pointer (this
// application's own windows included). Handlers are called on the main thread and learn only that
// the event happened: they read the pointer's position from the screens when they need it.
class PointerMonitor {
public:
    using Handler = std::function<void()>;

    virtual ~PointerMonitor() = default;

    // Installs a handler; returns its token (greater than 0), or 0 when this monitor cannot
    // report that kind of event.
    virtual int add(PointerEventKind kind, Handler handler) = 0;
    // Removes a handler; unknown tokens are ignored.
    virtual void remove(int token) = 0;
    // The mouse buttons held now (left, middle, right), wherever the pointer is: a motion with
    // any of them held is a drag. Motion events themselves do not tell.
    virtual Qt::MouseButtons pressedButtons() const = 0;

    // The system's monitor (X11 with XInput 2.2 or later; elsewhere one that refuses every
    // handler).
    static PointerMonitor& current();
};

// The handlers of one monitor, by token and kind.
class PointerHandlers {
public:
    int add(PointerEventKind kind, PointerMonitor::Handler handler);
    void remove(int token);
    bool has(PointerEventKind kind) const;
    void fire(PointerEventKind kind) const;
    bool isEmpty() const { return handlers_.empty(); }

private:
    std::map<int, std::pair<PointerEventKind, PointerMonitor::Handler>> handlers_;
    int next_ = 1;
};

// Global pointer events on X11: XInput 2 raw events selected on the root window over a connection
// of its own. Raw events reach the root window whatever window has the pointer or a grab. The
// buttons held are asked of the server's core pointer.
std::unique_ptr<PointerMonitor> makeX11PointerMonitor();

// Pointer motion found by asking where the pointer is, every `intervalMs` milliseconds: for
// systems without raw events. It reports no button presses; of the buttons held it knows only
// those pressed over this application's windows.
class PollingPointerMonitor final : public PointerMonitor {
public:
    explicit PollingPointerMonitor(int intervalMs = 50);
    ~PollingPointerMonitor() override;

    int add(PointerEventKind kind, Handler handler) override;
    void remove(int token) override;
    Qt::MouseButtons pressedButtons() const override;

private:
    void poll();

    int intervalMs_;
    std::unique_ptr<QTimer> timer_;
    PointerHandlers handlers_;
    bool havePosition_ = false;
    int lastX_ = 0;
    int lastY_ = 0;
};

// A monitor that tests drive by hand.
class FakePointerMonitor final : public PointerMonitor {
public:
    int add(PointerEventKind kind, Handler handler) override;
    void remove(int token) override { handlers_.remove(token); }
    Qt::MouseButtons pressedButtons() const override { return buttons_; }

    // Refuse every handler, as a system without global events does.
    void setAvailable(bool available) { available_ = available; }
    bool has(PointerEventKind kind) const { return handlers_.has(kind); }
    void send(PointerEventKind kind) const { handlers_.fire(kind); }
    void setPressedButtons(Qt::MouseButtons buttons) { buttons_ = buttons; }

private:
    PointerHandlers handlers_;
    bool available_ = true;
    Qt::MouseButtons buttons_ = Qt::NoButton;
};

} // namespace ambrix::platform
