#pragma once

// Bundles written by hand for the scan and sync tests: a folder "<Name>.app" with a
// Contents/Info.plist that holds only the keys given.
#include "platform/defaults/PropertyList.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace ambrix::test {

struct InfoPlistValues {
    QString identifier = {};
    QString name = {};
    QString version = {};
    QString build = {};
    QString category = {};
};

inline QVariantMap infoFor(const InfoPlistValues& values)
{
    QVariantMap info;
    auto put = [&info](const char* key, const QString& value) {
        if (!value.isEmpty()) {
            info.insert(QString::fromLatin1(key), value);
        }
    };
    put("CFBundleIdentifier", values.identifier);
    put("CFBundleName", values.name);
    put("CFBundleShortVersionString", values.version);
    put("CFBundleVersion", values.build);
    put("LSApplicationCategoryType", values.category);
    return info;
}

// Writes (or rewrites) the bundle at `path` and returns the path.
inline QString writeBundle(const QString& path, const InfoPlistValues& values)
{
    EXPECT_TRUE(writeFile(path + QStringLiteral("/Contents/Info.plist"), platform::PropertyList::toXml(infoFor(values))))
        << path.toStdString();
    return path;
}

// A symbolic link at `linkPath` (its folder made when missing) to `target`.
inline bool makeLink(const QString& target, const QString& linkPath)
{
    QDir().mkpath(QFileInfo(linkPath).path());
    return QFile::link(target, linkPath);
}

} // namespace ambrix::test
