#pragma once

#include "platform/system/PortalColorScheme.h"

#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <optional>

namespace ambrix {

// Whether the host looks light or dark: the desktop portal's "color-scheme" setting of
// "org.freedesktop.appearance" on the session bus (1 dark, 2 light), else the application
// palette. The first question waits for the portal a short moment; the portal's change signal and
// palette changes keep the answer current after that. Main thread only.
class TileAppearance : public QObject {
    Q_OBJECT

public:
    static constexpr int kPortalTimeoutMs = 250;

    explicit TileAppearance(QObject* parent = nullptr);

    bool isDark() const;

signals:
    // The answer may have changed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onSettingChanged(const QDBusMessage& message);

private:
    void askPortalOnce() const;

    mutable bool asked_ = false;
    // The portal's answer: none when it gave none.
    mutable std::optional<platform::ColorScheme> scheme_;
};

} // namespace ambrix
