#pragma once

#include <QString>
#include <QStringList>

namespace ambrix {

// The program: one instance per session, the application delegate, the main loop.
class AmbrixApplication {
public:
    // Runs the application and returns the process's exit status. A second start hands a
    // reopen to the running instance and returns 0 (1 when the running instance did not
    // answer).
    static int run(int argc, char** argv);

    // Whether Qt would look for a display and none is named: no platform argument,
    // QT_QPA_PLATFORM empty or naming only X11, and DISPLAY and WAYLAND_DISPLAY both empty. Qt
    // would abort there; the program says in one line what it needs instead.
    static bool lacksDisplay(const QStringList& arguments, const QString& platform, const QString& display,
                             const QString& waylandDisplay);
    static const char* const lacksDisplayMessage;

    // How long a restart's new instance waits for the instance it replaces to end. That one holds
    // the launcher's keys, its taps and the store until its quit is over, which a busy machine
    // can stretch to seconds; past this the new one starts beside it all the same.
    static constexpr int replacedProcessWaitMs = 10000;
    // Waits until the process `pid` has ended (a zombie counts as ended), at most `timeoutMs`;
    // false when it still runs then.
    static bool waitForProcessEnd(qint64 pid, int timeoutMs);
};

} // namespace ambrix
