#include "platform/defaults/PropertyList.h"

#include <QDateTime>
#include <QFile>

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace ambrix::platform::PropertyList {

namespace {

// Seconds between 1970 and the property-list epoch (2001-01-01).
constexpr qint64 kPlistEpochOffset = 978307200;

QVariant fromNode(plist_t node, int depth)
{
    if (!node || depth > 64) {
        return {};
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant(static_cast<qint64>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING: {
        char* text = nullptr;
        plist_get_string_val(node, &text);
        QString value = text ? QString::fromUtf8(text) : QString();
        std::free(text);
        return QVariant(value);
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        QByteArray value(bytes, static_cast<qsizetype>(length));
        std::free(bytes);
        return QVariant(value);
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        const qint64 ms = (static_cast<qint64>(sec) + kPlistEpochOffset) * 1000 + usec / 1000;
        return QVariant(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(static_cast<qsizetype>(count));
        for (uint32_t i = 0; i < count; ++i) {
            list.append(fromNode(plist_array_get_item(node, i), depth + 1));
        }
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter) {
            return QVariant(map);
        }
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            if (!key) {
                break;
            }
            map.insert(QString::fromUtf8(key), fromNode(value, depth + 1));
            std::free(key);
        }
        std::free(iter);
        return QVariant(map);
    }
    default:
        return {};
    }
}

plist_t toNode(const QVariant& value, int depth)
{
    if (depth > 64) {
        return nullptr;
    }
    switch (value.typeId()) {
    case QMetaType::Bool: return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return plist_new_real(value.toDouble());
    case QMetaType::QString: return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch() - kPlistEpochOffset * 1000;
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>((ms - sec * 1000) * 1000));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList()) {
            if (plist_t node = toNode(item, depth + 1)) {
                plist_array_append_item(array, node);
            }
        }
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (plist_t node = toNode(it.value(), depth + 1)) {
                plist_dict_set_item(dict, it.key().toUtf8().constData(), node);
            }
        }
        return dict;
    }
    default: return nullptr;
    }
}

// A big-endian unsigned integer of `width` bytes at `at`; none past the end.
std::optional<quint64> readBigEndian(const QByteArray& data, quint64 at, quint64 width)
{
    if (width == 0 || width > 8 || at > static_cast<quint64>(data.size()) || width > data.size() - at) {
        return std::nullopt;
    }
    quint64 value = 0;
    for (quint64 i = 0; i < width; ++i) {
        value = (value << 8) | static_cast<unsigned char>(data[static_cast<qsizetype>(at + i)]);
    }
    return value;
}

// Whether a binary list holds a string or key with a NUL character inside. The plist library
// keeps such a string's full length but answers its getters with the C string, and stops the
// program (an assertion) when the two disagree; such a list is refused unread. A list whose
// tables cannot be followed is left to the library to refuse.
bool binaryStringsHoldNul(const QByteArray& data)
{
    constexpr qsizetype trailerSize = 32;
    if (!data.startsWith("bplist") || data.size() < 8 + trailerSize) {
        return false;
    }
    const quint64 trailer = static_cast<quint64>(data.size() - trailerSize);
    const quint64 offsetSize = static_cast<unsigned char>(data[static_cast<qsizetype>(trailer + 6)]);
    const std::optional<quint64> objectCount = readBigEndian(data, trailer + 8, 8);
    const std::optional<quint64> tableOffset = readBigEndian(data, trailer + 24, 8);
    if (!objectCount || !tableOffset || offsetSize == 0 || offsetSize > 8 || *tableOffset >= trailer) {
        return false;
    }
    const quint64 count = std::min(*objectCount, (trailer - *tableOffset) / offsetSize);
    for (quint64 index = 0; index < count; ++index) {
        const std::optional<quint64> offset = readBigEndian(data, *tableOffset + index * offsetSize, offsetSize);
        if (!offset || *offset >= trailer) {
            continue;
        }
        const auto marker = static_cast<unsigned char>(data[static_cast<qsizetype>(*offset)]);
        const int type = marker >> 4;
        if (type != 0x5 && type != 0x6 && type != 0x7) {
            continue; // not an ASCII, UTF-16 or UTF-8 string
        }
        quint64 length = marker & 0x0F;
        quint64 start = *offset + 1;
        if (length == 0x0F) {
            const std::optional<quint64> lengthMarker = readBigEndian(data, start, 1);
            if (!lengthMarker || (*lengthMarker >> 4) != 0x1) {
                continue;
            }
            const quint64 width = quint64(1) << (*lengthMarker & 0x0F);
            const std::optional<quint64> value = readBigEndian(data, start + 1, width);
            if (!value) {
                continue;
            }
            length = *value;
            start += 1 + width;
        }
        const quint64 unit = type == 0x6 ? 2 : 1;
        const quint64 available = start < trailer ? (trailer - start) / unit : 0;
        const quint64 units = std::min(length, available);
        for (quint64 i = 0; i < units; ++i) {
            const qsizetype at = static_cast<qsizetype>(start + i * unit);
            if (data[at] == '\0' && (unit == 1 || data[at + 1] == '\0')) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::optional<QVariant> parse(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > std::numeric_limits<int32_t>::max() || binaryStringsHoldNul(data)) {
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &root);
    if (!root) {
        return std::nullopt;
    }
    QVariant value = fromNode(root, 0);
    plist_free(root);
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value;
}

std::optional<QVariant> readFile(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    if (file.size() > maxBytes) {
        return std::nullopt;
    }
    const QByteArray data = file.read(maxBytes + 1);
    if (data.size() > maxBytes) {
        return std::nullopt;
    }
    return parse(data);
}

QByteArray toXml(const QVariant& value)
{
    plist_t root = toNode(value, 0);
    if (!root) {
        return {};
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    QByteArray result(xml, static_cast<qsizetype>(length));
    plist_to_xml_free(xml);
    plist_free(root);
    return result;
}

} // namespace ambrix::platform::PropertyList
