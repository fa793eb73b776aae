/*
 * Reads application bundle metadata: a Bundle holds an optional info dictionary and a path, and
 * its accessors look up string keys in that dictionary, falling back to nullopt or "N/A". main()
 * builds the running application's dictionary in code from build-time values, while atPath and
 * fromInfoPlist parse an Info.plist through PropertyList.
 */
#include "app/Bundle.h"

#include "platform/defaults/PropertyList.h"

#include <QCoreApplication>
#include <QMetaType>

namespace ambrix {

Bundle::Bundle(std::optional<QVariantMap> infoDictionary, QString bundlePath)
    : info_(std::move(infoDictionary)), path_(std::move(bundlePath))
{
}

const Bundle& Bundle::main()
{
    // Built on the first call; the path is the executable's directory, or empty if no
    // QCoreApplication existed at that first call, and it stays so afterwards.
    static const Bundle bundle(
        QVariantMap{
            {QStringLiteral("CFBundleIdentifier"), QString::fromLatin1(mainBundleIdentifier)},
            {QStringLiteral("CFBundleName"), QStringLiteral("Ambrix")},
            {QStringLiteral("CFBundleExecutable"), QStringLiteral("Ambrix")},
            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral(AMBRIX_VERSION)},
            {QStringLiteral("CFBundleVersion"), QStringLiteral(AMBRIX_BUILD)},
            {QStringLiteral("NSHumanReadableCopyright"), QStringLiteral("Copyright © 2026 Veltrano. All rights reserved.")},
        },
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString());
    return bundle;
}

Bundle Bundle::atPath(const QString& bundlePath)
{
    // The plist is read from a fixed location inside the bundle, and the path is set even when
    // reading fails.
    Bundle bundle = fromInfoPlist(bundlePath + QStringLiteral("/Contents/Info.plist"));
    bundle.path_ = bundlePath;
    return bundle;
}

Bundle Bundle::fromInfoPlist(const QString& infoPlistPath)
{
    const std::optional<QVariant> root = platform::PropertyList::readFile(infoPlistPath);
    // A missing or unreadable file, or a root that is not a dictionary, gives a default Bundle.
    if (!root || root->typeId() != QMetaType::QVariantMap) {
        return Bundle();
    }
    return Bundle(root->toMap());
}

std::optional<QString> Bundle::bundleIdentifier() const
{
    return infoString(QStringLiteral("CFBundleIdentifier"));
}

std::optional<QString> Bundle::infoString(const QString& key) const
{
    if (!info_) {
        return std::nullopt;
    }
    const auto it = info_->constFind(key);
    // A key whose value is not a string, such as a number, counts as absent rather than being
    // converted.
    if (it == info_->constEnd() || it->typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return it->toString();
}

QString Bundle::shortVersion() const
{
    return infoString(QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("N/A"));
}

QString Bundle::buildVersion() const
{
    return infoString(QStringLiteral("CFBundleVersion")).value_or(QStringLiteral("N/A"));
}

} // namespace ambrix
