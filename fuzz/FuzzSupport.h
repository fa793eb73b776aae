#pragma once

// What every fuzz target sets up once: a temporary home (nothing touches the user's files), a
// Qt application object for the queues, and a scratch folder for inputs that must be files.
#include "support/TemporaryHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace ambrix::fuzz {

inline QString scratchFolder()
{
    static QTemporaryDir* root = [] {
        auto* dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/ambrix-fuzz-XXXXXX"));
        test::useTemporaryHome(dir->path());
        static int argc = 1;
        static char name[] = "ambrix-fuzz";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        return dir;
    }();
    return root->path();
}

// Writes the input to `path` (made anew each time); false when it cannot be written.
inline bool writeInput(const QString& path, const uint8_t* data, size_t size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    return file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == static_cast<qint64>(size);
}

} // namespace ambrix::fuzz
