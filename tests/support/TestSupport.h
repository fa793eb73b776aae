#pragma once

#include "platform/dispatch/Clock.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <ostream>

// Failures print text as text, not as a list of 2-byte objects. Every test that prints a QString
// must see these: gtest's printer for a type is one definition in the whole executable, and the
// one the linker keeps may come from any test file.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '{' << list.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace ambrix::test {

// The manual clock that the test main installed for the whole process.
platform::ManualClock& manualClock();
void setManualClock(platform::ManualClock* clock);

// Runs everything queued on the main queue (and what that queues in turn).
void drainMainQueue();
// Advances the manual clock and then drains the main queue.
void advance(double seconds);
// Spins the event loop with real time until `done` holds or `timeoutMs` passed (for work on
// real background threads, never for timing rules). Returns whether `done` held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// A fresh empty folder inside the test run's temporary root.
QString makeTempDir(const QString& name);
// Writes `data` to `path`, creating folders; returns success.
bool writeFile(const QString& path, const QByteArray& data);
QByteArray readFile(const QString& path);

// Whether any unit of `text` is half of a surrogate pair without its other half.
bool holdsHalfAPair(QStringView text);

// Runs xdotool with `arguments` on the tests' display (x11 tests only); whether it ran and
// succeeded within 10 s.
bool xdotool(const QStringList& arguments);

} // namespace ambrix::test
