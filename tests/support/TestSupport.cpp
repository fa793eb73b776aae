/*
 * Helpers shared by the tests: a process-wide pointer to the manual clock that the test main sets,
 * queue draining that also runs deferred deletes, real-time waiting for background threads, and
 * small file, text and xdotool utilities. advance() and manualClock() need setManualClock to have
 * been called first.
 */
#include "support/TestSupport.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUuid>

namespace ambrix::test {

namespace {
platform::ManualClock* installedClock = nullptr;
}

platform::ManualClock& manualClock()
{
    // Precondition: setManualClock has been given a clock; until then the pointer is null.
    return *installedClock;
}

void setManualClock(platform::ManualClock* clock)
{
    installedClock = clock;
}

void drainMainQueue()
{
    auto* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    // The loop is capped at 1000 rounds, so work that keeps re-posting itself cannot hang a test.
    // A round that processes nothing ends it early.
    for (int round = 0; round < 1000; ++round) {
        QCoreApplication::sendPostedEvents();
        // Sent separately so that objects released with deleteLater are destroyed within the drain
        // as well.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!dispatcher->processEvents(QEventLoop::AllEvents)) {
            break;
        }
    }
}

void advance(double seconds)
{
    // Draining before and after means work queued before the jump runs at the old time, and work
    // the jump makes due runs before advance returns.
    drainMainQueue();
    manualClock().advance(seconds);
    drainMainQueue();
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        // Events are processed for up to 10 ms, then the loop sleeps 1 ms. This lets results that
        // threads post back be delivered while done is polled.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

QString makeTempDir(const QString& name)
{
    const QString path = QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    QDir().mkpath(path);
    return path;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    return file.write(data) == data.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool holdsHalfAPair(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by a low one is a whole pair, and both are skipped. A lone
        // high surrogate at the end, or a low one with no high before it, returns true.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (text.at(i).isSurrogate()) {
            return true;
        }
    }
    return false;
}

bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace ambrix::test
