#include "docktile/SharedDefaults.h"

#include <QDir>
#include <QFile>

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace ambrix {

namespace {

// A larger file is not a user-defaults file worth reading.
constexpr qint64 kMaxDefaultsFileSize = 16 * 1024 * 1024;

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// The top-level dictionary of the file, or none.
PlistPtr readDictionary(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDefaultsFileSize) {
        return nullptr;
    }
    const QByteArray data = file.read(kMaxDefaultsFileSize + 1);
    if (data.isEmpty() || data.size() > kMaxDefaultsFileSize) {
        return nullptr;
    }
    plist_t root = nullptr;
    plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &root);
    PlistPtr owned(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        return nullptr;
    }
    return owned;
}

} // namespace

SharedDefaults& SharedDefaults::suite()
{
    static auto* defaults = new SharedDefaults(QStringLiteral("app.veltrano.Ambrix"));
    return *defaults;
}

SharedDefaults& SharedDefaults::global()
{
    static auto* defaults = new SharedDefaults(QStringLiteral(".GlobalPreferences"));
    return *defaults;
}

QString SharedDefaults::preferencesFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
        config = QDir::homePath() + QStringLiteral("/.config");
    }
    return QDir::cleanPath(config) + QStringLiteral("/Ambrix/Preferences");
}

SharedDefaults::SharedDefaults(const QString& domainName)
    : path_(preferencesFolder() + QLatin1Char('/') + domainName + QStringLiteral(".plist"))
{
}

std::optional<qint64> SharedDefaults::integer(const QString& key) const
{
    const PlistPtr root = readDictionary(path_);
    if (!root) {
        return std::nullopt;
    }
    plist_t node = plist_dict_get_item(root.get(), key.toUtf8().constData());
    if (!node) {
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return static_cast<qint64>(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        if (std::isfinite(value) && std::trunc(value) == value && value >= -9.2e18 && value <= 9.2e18) {
            return static_cast<qint64>(value);
        }
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

std::optional<QString> SharedDefaults::string(const QString& key) const
{
    const PlistPtr root = readDictionary(path_);
    if (!root) {
        return std::nullopt;
    }
    plist_t node = plist_dict_get_item(root.get(), key.toUtf8().constData());
    if (!node || plist_get_node_type(node) != PLIST_STRING) {
        return std::nullopt;
    }
    char* text = nullptr;
    plist_get_string_val(node, &text);
    QString value = text ? QString::fromUtf8(text) : QString();
    std::free(text);
    return value;
}

} // namespace ambrix
