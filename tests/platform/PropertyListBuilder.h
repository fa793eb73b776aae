/*
 * Builds binary property lists byte by byte for tests. Callers encode each object with the static
 * helpers, add() them in order and use the returned indexes as references inside array() and
 * dict(); build() then lays out the header, the objects, an offset table and the trailer. Widths,
 * object count and table offset are left to the caller, so malformed lists can be made.
 */
#pragma once

// Writes binary property lists ("bplist00") object by object, so that tests can build the lists
// no well-behaved writer makes: references out of range, cycles, counts past the end.
#include <QByteArray>
#include <QList>
#include <QString>

#include <bit>
#include <cstdint>

namespace ambrix::test {

class BinaryPlistBuilder {
public:
    // Adds an object's encoded bytes; returns its index.
    int add(const QByteArray& object)
    {
        objects_.append(object);
        return static_cast<int>(objects_.size() - 1);
    }

    // The whole list. `objectCount` and `tableOffset` override the trailer's true values.
    QByteArray build(quint64 top, int offsetSize = 2, int referenceSize = 1, qint64 objectCount = -1,
                     qint64 tableOffset = -1) const
    {
        // Offsets count from the file's start, so the first object sits at 8, just past the
        // header.
        QByteArray data("bplist00");
        QList<quint64> offsets;
        for (const QByteArray& object : objects_) {
            offsets.append(static_cast<quint64>(data.size()));
            data += object;
        }
        const auto table = static_cast<quint64>(data.size());
        for (const quint64 offset : offsets) {
            data += bigEndian(offset, offsetSize);
        }
        // The trailer is 32 bytes: six zero bytes, the two widths, then object count, top
        // reference and table offset as 8 bytes each.
        data += QByteArray(6, '\0');
        data += static_cast<char>(offsetSize);
        data += static_cast<char>(referenceSize);
        data += bigEndian(objectCount < 0 ? static_cast<quint64>(objects_.size()) : static_cast<quint64>(objectCount), 8);
        data += bigEndian(top, 8);
        data += bigEndian(tableOffset < 0 ? table : static_cast<quint64>(tableOffset), 8);
        return data;
    }

    static QByteArray bigEndian(quint64 value, int width)
    {
        QByteArray bytes;
        // Writes width bytes, most significant first, e.g. bigEndian(0x0102, 3) gives 00 01 02;
        // positions past eight bytes are zero, which also keeps each shift under 64.
        for (int i = width - 1; i >= 0; --i) {
            bytes += static_cast<char>(i >= 8 ? 0 : (value >> (8 * i)) & 0xFF);
        }
        return bytes;
    }

    // A marker with its count: in the low four bits, or after it as an integer object.
    static QByteArray marker(int kind, quint64 count)
    {
        // Counts below 15 fit the low four bits, e.g. marker(0xA, 3) is the single byte 0xA3;
        // larger ones set those bits to 0x0F and follow with the same bytes integer(count) makes.
        if (count < 15) {
            return QByteArray(1, static_cast<char>((kind << 4) | static_cast<int>(count)));
        }
        return QByteArray(1, static_cast<char>((kind << 4) | 0x0F)) + QByteArray(1, '\x13') + bigEndian(count, 8);
    }

    static QByteArray integer(qint64 value, int widthPower = 3)
    {
        // The payload is 1 << widthPower bytes, so 3 gives eight; a negative value keeps only its
        // low two's-complement bytes.
        return QByteArray(1, static_cast<char>(0x10 | widthPower))
            + bigEndian(static_cast<quint64>(value), 1 << widthPower);
    }
    static QByteArray real(double value) { return QByteArray(1, '\x23') + bigEndian(std::bit_cast<quint64>(value), 8); }
    static QByteArray real32(float value)
    {
        return QByteArray(1, '\x22') + bigEndian(std::bit_cast<std::uint32_t>(value), 4);
    }
    // Reuses real()'s eight payload bytes, dropping its marker with mid(1).
    static QByteArray date(double secondsSince2001) { return QByteArray(1, '\x33') + real(secondsSince2001).mid(1); }
    static QByteArray boolean(bool value) { return QByteArray(1, value ? '\x09' : '\x08'); }
    static QByteArray data(const QByteArray& bytes) { return marker(0x4, static_cast<quint64>(bytes.size())) + bytes; }
    static QByteArray ascii(const QByteArray& text) { return marker(0x5, static_cast<quint64>(text.size())) + text; }
    static QByteArray utf16(const QString& text)
    {
        // The count is in UTF-16 code units, each written high byte first.
        QByteArray bytes = marker(0x6, static_cast<quint64>(text.size()));
        for (const QChar c : text) {
            bytes += static_cast<char>(c.unicode() >> 8);
            bytes += static_cast<char>(c.unicode() & 0xFF);
        }
        return bytes;
    }
    static QByteArray array(const QList<quint64>& references, int referenceSize = 1)
    {
        QByteArray bytes = marker(0xA, static_cast<quint64>(references.size()));
        for (const quint64 reference : references) {
            bytes += bigEndian(reference, referenceSize);
        }
        return bytes;
    }
    static QByteArray dict(const QList<quint64>& keys, const QList<quint64>& values, int referenceSize = 1)
    {
        // The count comes from keys alone; all key references go first, then all value references.
        QByteArray bytes = marker(0xD, static_cast<quint64>(keys.size()));
        for (const quint64 reference : keys + values) {
            bytes += bigEndian(reference, referenceSize);
        }
        return bytes;
    }

private:
    QList<QByteArray> objects_;
};

} // namespace ambrix::test
