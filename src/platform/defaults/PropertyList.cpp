#include "platform/defaults/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>

#include <plist/plist.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace ambrix::platform::PropertyList {

namespace {

// Seconds between 1970 and the property-list epoch (2001-01-01).
constexpr qint64 kPlistEpochOffset = 978307200;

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

// Containers nested deeper than this make the list unreadable: no real property list comes near
// it, and the readers recurse once a level.
constexpr int kMaxDepth = 64;

// Strings and keys with a NUL character are refused: nothing of ours can use one (a bundle
// identifier, a file name, a defaults key), and other readers of the same files stop at it.
bool holdsNul(const QString& text)
{
    return text.contains(QChar(0));
}

// ---- XML -------------------------------------------------------------------------------------

// Reads the XML form with Qt's stream reader: it refuses malformed XML and characters XML does
// not allow (a NUL among them), bounds entity expansion and never loads an outside DTD.
class XmlReader {
public:
    explicit XmlReader(const QByteArray& data) : xml_(data) {}

    std::optional<QVariant> read()
    {
        if (!nextElement()) {
            return std::nullopt;
        }
        std::optional<QVariant> value;
        if (xml_.name() == QLatin1String("plist")) {
            // One value inside; an empty <plist/> holds nothing to read.
            if (!nextElement()) {
                return std::nullopt;
            }
            value = readValue(0);
            if (!value || nextElement() || xml_.name() != QLatin1String("plist")) {
                return std::nullopt;
            }
        } else {
            value = readValue(0);
        }
        // Nothing but comments and space may follow.
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement() || (xml_.isCharacters() && !xml_.isWhitespace())) {
                return std::nullopt;
            }
        }
        if (!value || xml_.hasError()) {
            return std::nullopt;
        }
        return value;
    }

private:
    // Moves to the next start element (true) or the end of the enclosing one (false); text other
    // than space between elements is an error.
    bool nextElement()
    {
        while (!xml_.atEnd()) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::StartElement: return true;
            case QXmlStreamReader::EndElement: return false;
            case QXmlStreamReader::Characters:
                if (!xml_.isWhitespace()) {
                    xml_.raiseError(QStringLiteral("text outside a value"));
                    return false;
                }
                break;
            default: break;
            }
        }
        return false;
    }

    // The text of a leaf element, which holds no elements.
    std::optional<QString> leafText()
    {
        QString text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml_.hasError()) {
            return std::nullopt;
        }
        return text;
    }

    // Reads the value whose start element is current; leaves the reader at its end element.
    std::optional<QVariant> readValue(int depth)
    {
        if (depth > kMaxDepth || xml_.hasError()) {
            return std::nullopt;
        }
        const QStringView name = xml_.name();
        if (name == QLatin1String("dict")) {
            return readDict(depth);
        }
        if (name == QLatin1String("array")) {
            return readArray(depth);
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool value = name == QLatin1String("true");
            const std::optional<QString> text = leafText();
            if (!text || !text->trimmed().isEmpty()) {
                return std::nullopt;
            }
            return QVariant(value);
        }
        const bool known = name == QLatin1String("string") || name == QLatin1String("integer")
            || name == QLatin1String("real") || name == QLatin1String("date") || name == QLatin1String("data");
        if (!known) {
            return std::nullopt;
        }
        const QString kind = name.toString();
        const std::optional<QString> text = leafText();
        if (!text) {
            return std::nullopt;
        }
        if (kind == QLatin1String("string")) {
            return holdsNul(*text) ? std::nullopt : std::optional<QVariant>(QVariant(*text));
        }
        if (kind == QLatin1String("integer")) {
            return integer(text->trimmed());
        }
        if (kind == QLatin1String("real")) {
            return real(text->trimmed());
        }
        if (kind == QLatin1String("date")) {
            const QDateTime date = QDateTime::fromString(text->trimmed(), Qt::ISODate);
            return date.isValid() ? std::optional<QVariant>(QVariant(date.toUTC())) : std::nullopt;
        }
        QByteArray base64 = text->toLatin1();
        base64.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? std::optional<QVariant>(QVariant(*decoded)) : std::nullopt;
    }

    std::optional<QVariant> readDict(int depth)
    {
        QVariantMap map;
        while (nextElement()) {
            if (xml_.name() != QLatin1String("key")) {
                return std::nullopt;
            }
            const std::optional<QString> key = leafText();
            if (!key || holdsNul(*key) || !nextElement()) {
                return std::nullopt; // a key without a value
            }
            std::optional<QVariant> value = readValue(depth + 1);
            if (!value) {
                return std::nullopt;
            }
            map.insert(*key, std::move(*value));
        }
        return xml_.hasError() ? std::nullopt : std::optional<QVariant>(QVariant(map));
    }

    std::optional<QVariant> readArray(int depth)
    {
        QVariantList list;
        while (nextElement()) {
            std::optional<QVariant> value = readValue(depth + 1);
            if (!value) {
                return std::nullopt;
            }
            list.append(std::move(*value));
        }
        return xml_.hasError() ? std::nullopt : std::optional<QVariant>(QVariant(list));
    }

    // Decimal, or hexadecimal after "0x"; a value past the signed range but within the unsigned
    // one keeps its bits, as the binary form does.
    static std::optional<QVariant> integer(const QString& text)
    {
        QStringView digits(text);
        const bool negative = digits.startsWith(QLatin1Char('-'));
        if (negative || digits.startsWith(QLatin1Char('+'))) {
            digits = digits.mid(1);
        }
        int base = 10;
        if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            base = 16;
            digits = digits.mid(2);
        }
        if (digits.isEmpty() || digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+'))) {
            return std::nullopt;
        }
        bool ok = false;
        const qulonglong magnitude = digits.toULongLong(&ok, base);
        if (!ok) {
            return std::nullopt;
        }
        if (negative) {
            constexpr qulonglong limit = qulonglong(std::numeric_limits<qint64>::max()) + 1;
            if (magnitude > limit) {
                return std::nullopt;
            }
            return QVariant(static_cast<qint64>(0 - magnitude));
        }
        return QVariant(static_cast<qint64>(magnitude));
    }

    static std::optional<QVariant> real(const QString& text)
    {
        bool ok = false;
        const double value = QLocale::c().toDouble(text, &ok);
        return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
    }

    QXmlStreamReader xml_;
};

// ---- binary ----------------------------------------------------------------------------------

// Reads the binary form ("bplist00"). Every offset, count and reference is checked against the
// data before use; a shared object is read once and a reference cycle makes the list unreadable,
// so the work stays linear in the size of the data.
class BinaryReader {
public:
    explicit BinaryReader(const QByteArray& data) : data_(data) {}

    std::optional<QVariant> read()
    {
        constexpr quint64 headerSize = 8;
        constexpr quint64 trailerSize = 32;
        const auto size = static_cast<quint64>(data_.size());
        if (size < headerSize + trailerSize) {
            return std::nullopt;
        }
        const quint64 trailer = size - trailerSize;
        const std::optional<quint64> offsetSize = unsignedAt(trailer + 6, 1);
        const std::optional<quint64> referenceSize = unsignedAt(trailer + 7, 1);
        const std::optional<quint64> objectCount = unsignedAt(trailer + 8, 8);
        const std::optional<quint64> topObject = unsignedAt(trailer + 16, 8);
        const std::optional<quint64> tableOffset = unsignedAt(trailer + 24, 8);
        if (!offsetSize || !referenceSize || !objectCount || !topObject || !tableOffset) {
            return std::nullopt;
        }
        offsetSize_ = *offsetSize;
        referenceSize_ = *referenceSize;
        if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8 || *objectCount == 0
            || *topObject >= *objectCount || *tableOffset < headerSize || *tableOffset > trailer
            || *objectCount > (trailer - *tableOffset) / offsetSize_) {
            return std::nullopt;
        }
        tableOffset_ = *tableOffset;
        objectsEnd_ = *tableOffset;
        states_.assign(static_cast<size_t>(*objectCount), State::unread);
        std::optional<QVariant> value = object(*topObject, 0);
        if (!value || !value->isValid()) {
            return std::nullopt;
        }
        return value;
    }

private:
    enum class State : quint8 { unread, reading, read };

    // A big-endian unsigned integer of `width` bytes at `at`; none past the end.
    std::optional<quint64> unsignedAt(quint64 at, quint64 width) const
    {
        const auto size = static_cast<quint64>(data_.size());
        if (width == 0 || width > 8 || at > size || width > size - at) {
            return std::nullopt;
        }
        quint64 value = 0;
        for (quint64 i = 0; i < width; ++i) {
            value = (value << 8) | static_cast<unsigned char>(data_[static_cast<qsizetype>(at + i)]);
        }
        return value;
    }

    // Whether `count` items of `unit` bytes from `at` lie within the objects.
    bool fits(quint64 at, quint64 count, quint64 unit) const
    {
        return at <= objectsEnd_ && (unit == 0 || count <= (objectsEnd_ - at) / unit);
    }

    // The object `index`: read once, shared after; an invalid QVariant for a kind that has no
    // value here (a UID), none when the list is broken.
    std::optional<QVariant> object(quint64 index, int depth)
    {
        if (index >= states_.size() || depth > kMaxDepth) {
            return std::nullopt;
        }
        const auto slot = static_cast<size_t>(index);
        switch (states_[slot]) {
        case State::read: return values_.value(index);
        case State::reading: return std::nullopt; // a container that holds itself
        case State::unread: break;
        }
        const std::optional<quint64> offset = unsignedAt(tableOffset_ + index * offsetSize_, offsetSize_);
        if (!offset || *offset < 8 || *offset >= objectsEnd_) {
            return std::nullopt;
        }
        states_[slot] = State::reading;
        std::optional<QVariant> value = objectAt(*offset, depth);
        if (!value) {
            return std::nullopt;
        }
        states_[slot] = State::read;
        values_.insert(index, *value);
        return value;
    }

    // The count that follows a marker: its low four bits, or an integer object after it when
    // they are all set. Moves `at` past it.
    std::optional<quint64> count(quint8 marker, quint64& at) const
    {
        const quint64 low = marker & 0x0F;
        if (low != 0x0F) {
            return low;
        }
        const std::optional<quint64> intMarker = unsignedAt(at, 1);
        if (!intMarker || (*intMarker >> 4) != 0x1 || (*intMarker & 0x0F) > 3) {
            return std::nullopt;
        }
        const quint64 width = quint64(1) << (*intMarker & 0x0F);
        if (!fits(at + 1, 1, width)) {
            return std::nullopt;
        }
        const std::optional<quint64> value = unsignedAt(at + 1, width);
        if (!value) {
            return std::nullopt;
        }
        at += 1 + width;
        return value;
    }

    std::optional<QString> string(quint8 marker, quint64 at) const
    {
        const int kind = marker >> 4;
        const std::optional<quint64> length = count(marker, at);
        const quint64 unit = kind == 0x6 ? 2 : 1;
        if (!length || !fits(at, *length, unit)) {
            return std::nullopt;
        }
        const char* bytes = data_.constData() + at;
        const auto units = static_cast<qsizetype>(*length);
        QString text;
        if (kind == 0x6) {
            text.resize(units);
            for (qsizetype i = 0; i < units; ++i) {
                const auto high = static_cast<unsigned char>(bytes[2 * i]);
                const auto low = static_cast<unsigned char>(bytes[2 * i + 1]);
                text[i] = QChar(static_cast<char16_t>((high << 8) | low));
            }
        } else {
            text = QString::fromUtf8(bytes, units);
        }
        if (holdsNul(text)) {
            return std::nullopt;
        }
        return text;
    }

    // The references of an array or dictionary: `n` object indexes from `at`.
    std::optional<QList<quint64>> references(quint64 at, quint64 n) const
    {
        if (!fits(at, n, referenceSize_)) {
            return std::nullopt;
        }
        QList<quint64> list;
        list.reserve(static_cast<qsizetype>(n));
        for (quint64 i = 0; i < n; ++i) {
            list.append(*unsignedAt(at + i * referenceSize_, referenceSize_));
        }
        return list;
    }

    std::optional<QVariant> objectAt(quint64 offset, int depth)
    {
        const auto marker = static_cast<quint8>(*unsignedAt(offset, 1));
        quint64 at = offset + 1;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09) {
                return QVariant(marker == 0x09);
            }
            return std::nullopt;
        case 0x1: {
            // 1, 2 and 4 bytes are unsigned, 8 bytes signed, 16 bytes an unsigned 64-bit value
            // in the lower half.
            const quint64 width = quint64(1) << (marker & 0x0F);
            if (width > 16 || !fits(at, 1, width)) {
                return std::nullopt;
            }
            const quint64 value = *unsignedAt(width == 16 ? at + 8 : at, std::min<quint64>(width, 8));
            return QVariant(static_cast<qint64>(value));
        }
        case 0x2: {
            const quint64 width = quint64(1) << (marker & 0x0F);
            if ((width != 4 && width != 8) || !fits(at, 1, width)) {
                return std::nullopt;
            }
            return QVariant(realAt(at, width));
        }
        case 0x3: {
            if (marker != 0x33 || !fits(at, 1, 8)) {
                return std::nullopt;
            }
            // Seconds since the property-list epoch; dates past any calendar are refused.
            const double seconds = realAt(at, 8);
            constexpr double limit = 1e11;
            if (!std::isfinite(seconds) || seconds < -limit || seconds > limit) {
                return std::nullopt;
            }
            const auto ms = static_cast<qint64>(std::llround(seconds * 1000.0)) + kPlistEpochOffset * 1000;
            return QVariant(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
        }
        case 0x4: {
            const std::optional<quint64> length = count(marker, at);
            if (!length || !fits(at, *length, 1)) {
                return std::nullopt;
            }
            return QVariant(data_.mid(static_cast<qsizetype>(at), static_cast<qsizetype>(*length)));
        }
        case 0x5:
        case 0x6:
        case 0x7: {
            std::optional<QString> text = string(marker, at);
            return text ? std::optional<QVariant>(QVariant(*text)) : std::nullopt;
        }
        case 0x8:
            // A keyed archive's UID: no value here (left out of its container).
            return fits(at, 1, (marker & 0x0F) + 1) ? std::optional<QVariant>(QVariant()) : std::nullopt;
        case 0xA: {
            const std::optional<quint64> n = count(marker, at);
            const std::optional<QList<quint64>> items = n ? references(at, *n) : std::nullopt;
            if (!items) {
                return std::nullopt;
            }
            QVariantList list;
            list.reserve(items->size());
            for (const quint64 item : *items) {
                std::optional<QVariant> value = object(item, depth + 1);
                if (!value) {
                    return std::nullopt;
                }
                if (value->isValid()) {
                    list.append(std::move(*value));
                }
            }
            return QVariant(list);
        }
        case 0xD: {
            const std::optional<quint64> n = count(marker, at);
            const std::optional<QList<quint64>> keys = n && *n <= std::numeric_limits<quint64>::max() / 2
                ? references(at, *n * 2)
                : std::nullopt;
            if (!keys) {
                return std::nullopt;
            }
            QVariantMap map;
            for (quint64 i = 0; i < *n; ++i) {
                const std::optional<QString> key = keyAt((*keys)[static_cast<qsizetype>(i)]);
                std::optional<QVariant> value = key ? object((*keys)[static_cast<qsizetype>(*n + i)], depth + 1)
                                                    : std::nullopt;
                if (!value) {
                    return std::nullopt;
                }
                if (value->isValid()) {
                    map.insert(*key, std::move(*value));
                }
            }
            return QVariant(map);
        }
        default:
            // Sets, ordered sets and unassigned markers have no place in the lists we read.
            return std::nullopt;
        }
    }

    // A dictionary key: a string object.
    std::optional<QString> keyAt(quint64 index)
    {
        if (index >= states_.size()) {
            return std::nullopt;
        }
        const std::optional<quint64> offset = unsignedAt(tableOffset_ + index * offsetSize_, offsetSize_);
        if (!offset || *offset < 8 || *offset >= objectsEnd_) {
            return std::nullopt;
        }
        const auto marker = static_cast<quint8>(*unsignedAt(*offset, 1));
        const int kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6 && kind != 0x7) {
            return std::nullopt;
        }
        return string(marker, *offset + 1);
    }

    double realAt(quint64 at, quint64 width) const
    {
        const quint64 bits = *unsignedAt(at, width);
        if (width == 4) {
            return static_cast<double>(std::bit_cast<float>(static_cast<quint32>(bits)));
        }
        return std::bit_cast<double>(bits);
    }

    const QByteArray& data_;
    quint64 offsetSize_ = 0;
    quint64 referenceSize_ = 0;
    quint64 tableOffset_ = 0;
    quint64 objectsEnd_ = 0;
    std::vector<State> states_;
    QHash<quint64, QVariant> values_; // of the objects read so far
};

} // namespace

std::optional<QVariant> parse(const QByteArray& data)
{
    if (data.isEmpty()) {
        return std::nullopt;
    }
    if (data.startsWith("bplist")) {
        if (!data.startsWith("bplist00")) {
            return std::nullopt; // a later binary version we do not read
        }
        return BinaryReader(data).read();
    }
    return XmlReader(data).read();
}

std::optional<QVariant> readFile(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return std::nullopt;
    }
    const qint64 size = file.size();
    if (size > maxBytes) {
        return std::nullopt;
    }
    // Read straight into a buffer of the file's size, plus one byte that shows a file grown
    // since. Reading in fixed pieces of 64 KiB or more would allocate and free each through its
    // own mapping, and the thousand such frees of a scan make the kernel stop every thread of the
    // process to flush its address translations, the main thread building the first window too.
    // A file that grows past the bound while being read is still refused.
    QByteArray data(std::min(size, maxBytes) + 1, Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        if (filled == data.size()) {
            if (filled > maxBytes) {
                return std::nullopt;
            }
            data.resize(std::min(maxBytes + 1, std::max(2 * filled, filled + 4096)));
        }
        const qint64 read = file.read(data.data() + filled, data.size() - filled);
        if (read <= 0) {
            break;
        }
        filled += read;
    }
    if (filled > maxBytes) {
        return std::nullopt;
    }
    data.truncate(filled);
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
