#pragma once

#include "platform/system/PortalColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <optional>

namespace ambrix::platform {

// Whether the application looks light or dark. Main thread only.
class Appearance : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isDark() const = 0;
    bool isLight() const { return !isDark(); }

    // The appearance in use: the installed one, else the system's (PortalAppearance::shared()).
    static Appearance& current();
    // Installs an appearance (not owned); nullptr restores the system's.
    static void install(Appearance* appearance);

    // The application palette's verdict: dark when the window colour is dark.
    static bool paletteIsDark();

signals:
    // The answer may have changed.
    void changed();
};

// Reads "color-scheme" of the "org.freedesktop.appearance" settings from the desktop portal on
// the session bus (1 dark, 2 light, 0 no preference) and falls back to the application palette
// when the portal is absent, slow, or has no preference.
//
// The first question waits for the portal at most `timeoutMs`; when that passes, the palette
// answers and the question goes on in the background, its late answer taking over. After that
// the portal's change signal keeps the answer current, so no later question waits.
class PortalAppearance final : public Appearance {
    Q_OBJECT

public:
    static constexpr int kDefaultTimeoutMs = 250;

    explicit PortalAppearance(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                              const QString& service = PortalColorScheme::desktopService,
                              int timeoutMs = kDefaultTimeoutMs, QObject* parent = nullptr);

    static PortalAppearance& shared();

    bool isDark() const override;
    // The portal's current answer; none when it gave none (absent, failed, unknown value).
    std::optional<ColorScheme> portalScheme() const;

    // A portal value (as it comes over the bus, possibly wrapped in variants) as a scheme.
    static std::optional<ColorScheme> schemeFromValue(const QVariant& value);

private slots:
    void onSettingChanged(const QDBusMessage& message);

private:
    void readOnce() const;
    void setScheme(std::optional<ColorScheme> scheme) const;

    QDBusConnection bus_;
    QString service_;
    int timeoutMs_;
    mutable bool asked_ = false;
    mutable std::optional<ColorScheme> scheme_;
};

// An appearance that says what it is told, for tests.
class FakeAppearance final : public Appearance {
    Q_OBJECT

public:
    explicit FakeAppearance(bool dark = false, QObject* parent = nullptr) : Appearance(parent), dark_(dark) {}

    bool isDark() const override { return dark_; }
    void setDark(bool dark);

private:
    bool dark_;
};

} // namespace ambrix::platform
