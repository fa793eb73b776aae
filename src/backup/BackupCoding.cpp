/*
 * Converts a backup between BackupContainer and JSON bytes. Writing builds one root object with
 * "metadata" and "data" from small per-type encoders, stores dates as seconds relative to
 * referenceDateOffset, and then escapes every "/". Reading parses the bytes and walks the same
 * shape with Reader, which records the first missing or mistyped member. Any failed member, array
 * element, URL, UUID or folder path rejects the whole backup with nullopt instead of returning
 * part of it. Grid sizes are the one exception: they are clamped rather than rejected.
 */
#include "backup/BackupCoding.h"

#include "app/AppState.h"
#include "platform/files/BundlePaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ambrix {

namespace {

// ---- Writing ----

QJsonObject encodeSetting(const SettingDTO& setting)
{
    // browsingStyle is written as its integer value; decodeSetting accepts only 0 or 1 back.
    return QJsonObject{{QStringLiteral("columns"), setting.columns},
                       {QStringLiteral("rows"), setting.rows},
                       {QStringLiteral("browsingStyle"), static_cast<int>(setting.browsingStyle)}};
}

QJsonObject encodeGroup(const GroupDTO& group)
{
    return QJsonObject{{QStringLiteral("id"), group.id},
                       {QStringLiteral("name"), group.name},
                       {QStringLiteral("isFolder"), group.isFolder},
                       {QStringLiteral("page"), group.page},
                       {QStringLiteral("order"), group.order}};
}

QJsonObject encodeApp(const AppDTO& app)
{
    // The URL is written fully percent-encoded, which is the text bundleUrl later parses in strict
    // mode.
    QJsonObject object{{QStringLiteral("id"), app.id},
                       {QStringLiteral("bundleId"), app.bundleId},
                       {QStringLiteral("name"), app.name},
                       {QStringLiteral("order"), app.order},
                       {QStringLiteral("url"), QString::fromUtf8(app.url.toEncoded(QUrl::FullyEncoded))},
                       {QStringLiteral("hidden"), app.hidden}};
    // An absent optional leaves its key out instead of writing null; optionalString treats missing
    // and null alike as absent.
    auto optional = [&object](const char* key, const std::optional<QString>& value) {
        if (value) {
            object.insert(QLatin1String(key), *value);
        }
    };
    optional("groupId", app.groupId);
    optional("bundleName", app.bundleName);
    optional("version", app.version);
    optional("build", app.build);
    optional("alias", app.alias);
    return object;
}

QJsonObject encodeSource(const SourceDTO& source)
{
    // The UUID is written without braces and in upper case, a form that uuidFromText's pattern
    // accepts.
    return QJsonObject{{QStringLiteral("id"), source.id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("path"), source.path},
                       {QStringLiteral("type"), source.type},
                       {QStringLiteral("enabled"), source.enabled}};
}

template <typename T, typename Encode>
QJsonArray encodeArray(const QList<T>& items, Encode encode)
{
    QJsonArray array;
    for (const T& item : items) {
        array.append(encode(item));
    }
    return array;
}

// ---- Reading ----

// Reads members of one object; the first failure sticks, and every later read gives a default.
class Reader {
public:
    // Keeps a reference to the object, so a Reader must not outlive the object it reads.
    explicit Reader(const QJsonObject& object) : object_(object) {}

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    QJsonValue required(const char* key)
    {
        const QJsonValue value = object_.value(QLatin1String(key));
        // Null counts as missing, so a required key holding null fails.
        if (value.isUndefined() || value.isNull()) {
            ok_ = false;
        }
        return value;
    }

    QString string(const char* key)
    {
        const QJsonValue value = required(key);
        if (!value.isString()) {
            ok_ = false;
        }
        // After a failure the returned value is still whatever toString gives, empty for a
        // non-string; callers test ok() before using any value.
        return value.toString();
    }

    std::optional<QString> optionalString(const char* key)
    {
        const QJsonValue value = object_.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) {
            return std::nullopt;
        }
        if (!value.isString()) {
            ok_ = false;
            return std::nullopt;
        }
        return value.toString();
    }

    bool boolean(const char* key)
    {
        const QJsonValue value = required(key);
        if (!value.isBool()) {
            ok_ = false;
        }
        return value.toBool();
    }

    // A JSON number that holds a whole value within the signed 64-bit range.
    qint64 integer(const char* key)
    {
        const QJsonValue value = required(key);
        if (!value.isDouble()) {
            ok_ = false;
            return 0;
        }
        // toInteger gives its fallback for fractions and values out of range; two different
        // fallbacks tell those apart from a real value.
        const qint64 first = value.toInteger(0);
        // Example: 2.5 gives 0 and then 1, so it fails; 7.0 gives 7 both times and passes; a value
        // far beyond the 64-bit range also gives the two fallbacks and fails.
        const qint64 second = value.toInteger(1);
        if (first != second) {
            ok_ = false;
            return 0;
        }
        return first;
    }

    double number(const char* key)
    {
        const QJsonValue value = required(key);
        // Only finite values pass; a failure returns 0.
        if (!value.isDouble() || !std::isfinite(value.toDouble())) {
            ok_ = false;
            return 0;
        }
        return value.toDouble();
    }

    QJsonObject object(const char* key)
    {
        const QJsonValue value = required(key);
        if (!value.isObject()) {
            ok_ = false;
        }
        return value.toObject();
    }

    QJsonArray array(const char* key)
    {
        const QJsonValue value = required(key);
        if (!value.isArray()) {
            ok_ = false;
        }
        return value.toArray();
    }

private:
    const QJsonObject& object_;
    bool ok_ = true;
};

// The URL of an application bundle: an absolute "file" URL, strictly formed.
std::optional<QUrl> bundleUrl(const QString& text)
{
    // StrictMode makes malformed text fail instead of being repaired into some other URL.
    const QUrl url(text, QUrl::StrictMode);
    // A bundle's location is a path and nothing else: no host, query or fragment, which would
    // not survive being written back either.
    if (!url.isValid() || url.scheme() != QLatin1String("file") || !url.isLocalFile() || !url.host().isEmpty()
        || url.hasQuery() || url.hasFragment() || !url.path().startsWith(QLatin1Char('/'))) {
        return std::nullopt;
    }
    return url;
}

std::optional<QUuid> uuidFromText(const QString& text)
{
    // Exactly 8-4-4-4-12 hex digits with no braces, so the braced forms that QUuid::fromString
    // also takes are refused here.
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch()) {
        return std::nullopt;
    }
    return QUuid::fromString(text);
}

std::optional<SettingDTO> decodeSetting(const QJsonObject& object)
{
    Reader reader(object);
    SettingDTO setting;
    // Out-of-range grid sizes are clamped instead of rejected; a failed read gives 0, which is
    // clamped as well but then discarded by the ok check below.
    setting.columns = AppState::clampedGridDimension(reader.integer("columns"));
    setting.rows = AppState::clampedGridDimension(reader.integer("rows"));
    const qint64 style = reader.integer("browsingStyle");
    // Only 0 and 1 map to BrowsingStyleType; any other number rejects the setting.
    if (!reader.ok() || (style != 0 && style != 1)) {
        return std::nullopt;
    }
    setting.browsingStyle = static_cast<BrowsingStyleType>(style);
    return setting;
}

std::optional<GroupDTO> decodeGroup(const QJsonObject& object)
{
    Reader reader(object);
    GroupDTO group;
    group.id = reader.string("id");
    group.name = reader.string("name");
    group.isFolder = reader.boolean("isFolder");
    group.page = reader.integer("page");
    group.order = reader.integer("order");
    if (!reader.ok()) {
        return std::nullopt;
    }
    return group;
}

std::optional<AppDTO> decodeApp(const QJsonObject& object)
{
    Reader reader(object);
    AppDTO app;
    app.groupId = reader.optionalString("groupId");
    app.id = reader.string("id");
    app.bundleId = reader.string("bundleId");
    app.bundleName = reader.optionalString("bundleName");
    app.version = reader.optionalString("version");
    app.build = reader.optionalString("build");
    app.name = reader.string("name");
    app.order = reader.integer("order");
    // bundleUrl runs even after a failed read; both the Reader's state and the URL are checked
    // below, and either one rejects the app.
    const std::optional<QUrl> url = bundleUrl(reader.string("url"));
    app.alias = reader.optionalString("alias");
    app.hidden = reader.boolean("hidden");
    if (!reader.ok() || !url) {
        return std::nullopt;
    }
    app.url = *url;
    return app;
}

std::optional<SourceDTO> decodeSource(const QJsonObject& object)
{
    Reader reader(object);
    SourceDTO source;
    const std::optional<QUuid> id = uuidFromText(reader.string("id"));
    source.path = reader.string("path");
    source.type = reader.integer("type");
    source.enabled = reader.boolean("enabled");
    // The path is judged together with its type, so a home-relative source may have an empty path.
    if (!reader.ok() || !id || !BackupCoding::isRestorableFolderPath(source.type, source.path)) {
        return std::nullopt;
    }
    source.id = *id;
    return source;
}

template <typename T, typename Decode>
std::optional<QList<T>> decodeArray(const QJsonArray& array, Decode decode)
{
    QList<T> items;
    items.reserve(array.size());
    for (const QJsonValue& value : array) {
        // A non-object element rejects the whole list, as does any element that fails to decode;
        // nothing is skipped.
        if (!value.isObject()) {
            return std::nullopt;
        }
        std::optional<T> item = decode(value.toObject());
        if (!item) {
            return std::nullopt;
        }
        items.append(std::move(*item));
    }
    return items;
}

} // namespace

bool BackupCoding::isRestorableFolderPath(qint64 type, const QString& path)
{
    // The kind of folder whose path is kept below the home folder.
    constexpr qint64 userHome = 1;
    // A path with an embedded NUL character is refused outright.
    if (path.contains(QChar(0))) {
        return false;
    }
    if (type == userHome && path.isEmpty()) {
        return true; // the home folder itself
    }
    // Absolute, and every component a name: none empty (no "//", no trailing "/", not the root
    // alone), none "." or "..".
    if (!path.startsWith(QLatin1Char('/'))) {
        return false;
    }
    // Example: "/a//b" splits after the leading slash into "a", "", "b" and fails on the empty
    // part; "/" alone gives one empty part and fails too.
    const QStringList components = path.mid(1).split(QLatin1Char('/'));
    for (const QString& component : components) {
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String("..")) {
            return false;
        }
    }
    // Home-relative paths skip the system-folder test.
    if (type == userHome) {
        return true;
    }
    // Paths that BundlePaths::isSameOrInside matches against /proc, /sys or /dev are refused.
    for (const char* system : {"/proc", "/sys", "/dev"}) {
        if (platform::BundlePaths::isSameOrInside(path, QLatin1String(system))) {
            return false;
        }
    }
    return true;
}

double BackupCoding::referenceSeconds(const QDateTime& date)
{
    // Milliseconds become fractional seconds: a date 1500 ms past the reference offset gives 1.5.
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - referenceDateOffset;
}

QDateTime BackupCoding::dateFromReferenceSeconds(double seconds)
{
    // Rounding to the nearest millisecond keeps the small floating-point error of the division
    // from moving a read-back time by one millisecond.
    const double msecs = std::round((seconds + referenceDateOffset) * 1000.0);
    // QDateTime holds milliseconds in 64 bits, but only years within ±292 million are valid.
    constexpr double limit = 9.0e15;
    // Clamping before the cast keeps huge values, such as 1e300 seconds, from overflowing the
    // conversion to qint64.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::clamp(msecs, -limit, limit)), Qt::UTC);
}

QByteArray BackupCoding::encode(const BackupContainer& container)
{
    const BackupMetadata& metadata = container.metadata;
    const BackupPayload& data = container.data;
    const QJsonObject root{
        {QStringLiteral("metadata"),
         QJsonObject{{QStringLiteral("version"), metadata.version},
                     {QStringLiteral("buildVersion"), metadata.buildVersion},
                     {QStringLiteral("exportDate"), referenceSeconds(metadata.exportDate)}}},
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("setting"), encodeSetting(data.setting)},
                     {QStringLiteral("apps"), encodeArray(data.apps, encodeApp)},
                     {QStringLiteral("groups"), encodeArray(data.groups, encodeGroup)},
                     {QStringLiteral("sources"), encodeArray(data.sources, encodeSource)}}}};
    // The compact output is produced first, and the replacement below then writes each "/" as
    // "\/", which JSON readers take back as "/".
    QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Compact);
    // Outside strings, compact JSON holds no "/" (keys, numbers and literals never do), and in
    // UTF-8 the byte 0x2F only ever stands for "/" itself: every one of them is inside a string.
    json.replace("/", "\\/");
    return json;
}

std::optional<BackupContainer> BackupCoding::decode(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Invalid JSON, or a top level that is not an object, rejects the input.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    Reader top(root);
    const QJsonObject metadataObject = top.object("metadata");
    const QJsonObject dataObject = top.object("data");
    // Reading stops here if either section is missing or has the wrong type.
    if (!top.ok()) {
        return std::nullopt;
    }

    BackupContainer container;
    Reader metadata(metadataObject);
    container.metadata.version = metadata.integer("version");
    container.metadata.buildVersion = metadata.string("buildVersion");
    // A failed number read gives 0, which still converts to a date, but the ok check below
    // discards it.
    container.metadata.exportDate = dateFromReferenceSeconds(metadata.number("exportDate"));
    if (!metadata.ok()) {
        return std::nullopt;
    }

    Reader data(dataObject);
    const QJsonObject settingObject = data.object("setting");
    const QJsonArray apps = data.array("apps");
    const QJsonArray groups = data.array("groups");
    const QJsonArray sources = data.array("sources");
    if (!data.ok()) {
        return std::nullopt;
    }
    // All four parts are decoded before any of them is tested; a single failure anywhere rejects
    // the whole backup.
    const std::optional<SettingDTO> setting = decodeSetting(settingObject);
    std::optional<QList<AppDTO>> appList = decodeArray<AppDTO>(apps, decodeApp);
    std::optional<QList<GroupDTO>> groupList = decodeArray<GroupDTO>(groups, decodeGroup);
    std::optional<QList<SourceDTO>> sourceList = decodeArray<SourceDTO>(sources, decodeSource);
    if (!setting || !appList || !groupList || !sourceList) {
        return std::nullopt;
    }
    container.data = BackupPayload{*setting, std::move(*appList), std::move(*groupList), std::move(*sourceList)};
    return container;
}

} // namespace ambrix
