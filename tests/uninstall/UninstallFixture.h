/*
 * Gives each uninstall test its own small machine under a fresh temporary root. SetUp builds the
 * folder tree, and make and makeBundle fill it with files and bundles. environment() returns a
 * system environment whose paths point into that tree and whose logging, waiting and trashing
 * record into the fixture's own fields. A test calls environment() after SetUp, runs the
 * uninstaller with it, then reads logLines, logged() and waits.
 */
#pragma once

#include "platform/files/Trash.h"
#include "support/TestSupport.h"
#include "uninstall/AppUninstallManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>

#include <gtest/gtest.h>

namespace ambrix::test {

// A temporary machine for the uninstaller: a home with Library and XDG folders, a /Library and
// an /Applications of its own, and a log that the test reads.
class UninstallTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new root for each test, so no two tests share files.
        root = makeTempDir(QStringLiteral("uninstall"));
        paths.home = root + QStringLiteral("/home/al");
        paths.systemLibrary = root + QStringLiteral("/Library");
        paths.applicationsFolder = root + QStringLiteral("/Applications");
        paths.configHome = paths.home + QStringLiteral("/.config");
        paths.dataHome = paths.home + QStringLiteral("/.local/share");
        paths.cacheHome = paths.home + QStringLiteral("/.cache");
        paths.stateHome = paths.home + QStringLiteral("/.local/state");
        // Every folder is made up front, and the results of mkpath are not checked.
        for (const QString& folder : {paths.home, paths.systemLibrary, paths.applicationsFolder, paths.configHome,
                                      paths.dataHome, paths.cacheHome, paths.stateHome}) {
            QDir().mkpath(folder);
        }
    }

    AppUninstallManager::Environment environment()
    {
        // Fields not set below keep their system behaviour.
        AppUninstallManager::Environment environment = AppUninstallManager::systemEnvironment();
        environment.paths = paths;
        // The lambdas capture this, so the environment must not outlive the fixture.
        environment.log = [this](const QString& message, LogLevel level) { logLines.append({level, message}); };
        // Only records the requested seconds and never sleeps, so a test runs fast and can check
        // the delays it asked for.
        environment.wait = [this](double seconds) { waits.append(seconds); };
        // Administrator trash always reports failure here.
        environment.administratorTrash = [](const QString&) { return false; };
        // Copied by value, so the lambda keeps the data home that was set when environment() was
        // called.
        const QString dataHome = paths.dataHome;
        // Trashes through platform::Trash with the sandbox's data home rather than the user's, and
        // returns only its error.
        environment.moveToTrash = [dataHome](const QString& path) {
            return platform::Trash::moveToTrash(path, dataHome).error;
        };
        return environment;
    }

    // Makes a file (or, with a trailing "/", a folder) at a path relative to the root.
    QString make(const QString& relative, const QByteArray& data = "x")
    {
        const QString path = root + u'/' + relative;
        // A trailing slash makes a folder, and cleanPath drops that slash from the returned path
        // ("a/b/" gives ".../a/b"); for a file the joined path is returned unchanged.
        if (relative.endsWith(u'/')) {
            QDir().mkpath(path);
            return QDir::cleanPath(path);
        }
        writeFile(path, data);
        return path;
    }

    // A bundle with an Info.plist naming `executable`.
    QString makeBundle(const QString& relative, const QString& identifier, const QString& executable)
    {
        const QString plist = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>CFBundleIdentifier</key><string>%1</string>"
            "<key>CFBundleExecutable</key><string>%2</string></dict></plist>\n").arg(identifier, executable);
        make(relative + QStringLiteral("/Contents/Info.plist"), plist.toUtf8());
        // Only the file name of `executable` is used here, so "bin/Foo" is written as
        // Contents/MacOS/Foo while the plist still names "bin/Foo".
        make(relative + QStringLiteral("/Contents/MacOS/") + QFileInfo(executable).fileName(), "#!/bin/sh\n");
        return root + u'/' + relative;
    }

    // Keeps the recorded order and drops messages at every other level.
    QStringList logged(LogLevel level) const
    {
        QStringList lines;
        for (const auto& line : logLines) {
            if (line.first == level) {
                lines.append(line.second);
            }
        }
        return lines;
    }

    QString root;
    UninstallPaths paths;
    QList<QPair<LogLevel, QString>> logLines;
    QList<double> waits;
};

} // namespace ambrix::test
