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

struct BundleSpec {
    QString identifier = {};
    QString name = {};
    QString version = {};
    QString build = {};
    QString category = {};
};

inline QVariantMap infoFor(const BundleSpec& spec)
{
    QVariantMap info;
    auto put = [&info](const char* key, const QString& value) {
        if (!value.isEmpty()) {
            info.insert(QString::fromLatin1(key), value);
        }
    };
    put("CFBundleIdentifier", spec.identifier);
    put("CFBundleName", spec.name);
    put("CFBundleShortVersionString", spec.version);
    put("CFBundleVersion", spec.build);
    put("LSApplicationCategoryType", spec.category);
    return info;
}

// Writes (or rewrites) the bundle at `path` and returns the path.
inline QString writeBundle(const QString& path, const BundleSpec& spec)
{
    EXPECT_TRUE(writeFile(path + QStringLiteral("/Contents/Info.plist"), platform::PropertyList::toXml(infoFor(spec))))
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
