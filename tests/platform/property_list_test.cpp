// Reading property lists, XML and binary: every kind of value, and the malformed lists an outside
// bundle or a hand-edited settings file may hold, each refused without stopping the program.
#include "PropertyListBuilder.h"

#include "platform/defaults/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ambrix::test {
namespace {

namespace PropertyList = platform::PropertyList;
using B = BinaryPlistBuilder;

// Wraps a body in the XML prolog, the doctype and a `<plist version="1.0">` element, so that each
// case differs from a full XML list only in its body.
QByteArray xml(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">"
        + body + "</plist>\n";
}

// Builds `levels` openings, then `inner`, then as many closings. For example, nested("<array>",
// "</array>", 2, "<true/>") gives "<array><array><true/></array></array>".
QByteArray nested(const QByteArray& open, const QByteArray& close, int levels, const QByteArray& inner)
{
    return open.repeated(levels) + inner + close.repeated(levels);
}

// Each body is parsed and compared by value and by type id. The type check catches a value that
// equals the expected one only after a numeric conversion.
TEST(PropertyListReading, XmlValuesOfEveryKind)
{
    struct Case {
        QByteArray body;
        QVariant expected;
    };
    // Built in UTC to match the trailing Z of the date text below.
    const QDateTime date(QDate(2024, 2, 29), QTime(13, 5, 9), Qt::UTC);
    // The cases cover several reading rules. Entities and CDATA are decoded, and a hex integer
    // with spaces around it reads as 31. An unsigned 64-bit value keeps its bits, and base64 with
    // line breaks decodes. A comment inside an array is skipped, an empty key is allowed, and 64
    // nested arrays are still read.
    const Case cases[] = {
        {"<string>h&#xE9; &lt;b&gt; <![CDATA[&x]]></string>", QString::fromUtf8("hé <b> &x")},
        {"<string/>", QString()},
        {"<integer>-7</integer>", qint64(-7)},
        {"<integer> 0x1F </integer>", qint64(31)},
        {"<integer>-9223372036854775808</integer>", std::numeric_limits<qint64>::min()},
        {"<integer>18446744073709551615</integer>", qint64(-1)}, // the unsigned range keeps its bits
        {"<real>2.5</real>", 2.5},
        {"<real>-1e3</real>", -1000.0},
        {"<true/>", true},
        {"<false></false>", false},
        {"<date>2024-02-29T13:05:09Z</date>", date},
        {"<data>\n  AAEC\n  /w==\n</data>", QByteArray("\x00\x01\x02\xff", 4)},
        {"<array><integer>1</integer><!-- note --><string>a</string></array>", QVariantList{qint64(1), "a"}},
        {"<dict><key>k</key><dict><key/><array/></dict></dict>",
         QVariantMap{{"k", QVariantMap{{"", QVariantList{}}}}}},
        {nested("<array>", "</array>", 64, "<true/>"), [] {
             // Wraps true in 64 lists, one for each `<array>` that nested() opened for this case.
             QVariant value = true;
             for (int i = 0; i < 64; ++i) {
                 value = QVariantList{value};
             }
             return value;
         }()},
    };
    for (const Case& c : cases) {
        // Only the first 80 bytes are traced, so the 64-level case does not flood the failure
        // output.
        SCOPED_TRACE(c.body.left(80).toStdString());
        const std::optional<QVariant> value = PropertyList::parse(xml(c.body));
        // ASSERT ends the whole test on a failed parse, before the empty optional is dereferenced.
        ASSERT_TRUE(value);
        // EXPECT_EQ compares the optional's contained QVariant.
        EXPECT_EQ(*value, c.expected);
        EXPECT_EQ(value->typeId(), c.expected.typeId());
    }
    // A bare value without the <plist> wrapper reads too.
    EXPECT_EQ(PropertyList::parse("<string>x</string>"), QVariant(QStringLiteral("x")));
}

// Each input must come back as nullopt. The 100000-level dictionary must be refused by a depth
// limit rather than by recursing until the stack runs out.
TEST(PropertyListReading, MalformedXmlIsRefused)
{
    const QByteArray nul("\0", 1);
    const QByteArray cases[] = {
        // NUL characters, raw or as references, in strings and keys at any depth.
        xml("<dict><key>CFBundleName</key><string>No" + nul + "tes</string></dict>"),
        xml("<dict><key>CFBundle" + nul + "Name</key><string>Notes</string></dict>"),
        xml("<string>a&#0;b</string>"),
        xml("<dict><key>a&#x0;</key><true/></dict>"),
        xml("<dict><key>a</key><array><dict><key>b</key><string>&#x00;</string></dict></array></dict>"),
        // Structure.
        xml("<dict><key>a</key></dict>"),                  // a key without a value
        xml("<dict><string>a</string></dict>"),            // a value without a key
        xml("<dict><key>a</key><key>b</key></dict>"),
        xml("<string>a</string><string>b</string>"),       // two values
        xml(""),
        xml("<array>text</array>"),
        xml("<string><b>bold</b></string>"),
        xml("<set><true/></set>"),
        xml("<true>yes</true>"),
        xml(nested("<array>", "</array>", 65, "<true/>")), // deeper than any real list
        xml(nested("<dict><key>k</key>", "</dict>", 100000, "<true/>")),
        xml("<string>unclosed"),
        "",
        "just text",
        // Values that do not read as their kind.
        xml("<integer>12abc</integer>"),
        xml("<integer></integer>"),
        xml("<integer>--1</integer>"),
        xml("<integer>18446744073709551616</integer>"),
        xml("<integer>-9223372036854775809</integer>"),
        xml("<real>one</real>"),
        xml("<date>yesterday</date>"),
        xml("<data>!!!!</data>"),
    };
    for (const QByteArray& input : cases) {
        // The trace starts at the `<plist` tag, so it shows the part that differs rather than the
        // shared prolog.
        SCOPED_TRACE(input.mid(input.indexOf("<plist"), 100).toStdString());
        EXPECT_FALSE(PropertyList::parse(input));
    }
}

// One list of every kind, its containers' references `referenceSize` bytes wide.
QByteArray everyKind(int referenceSize, int offsetSize, QVariantMap* expected)
{
    // The builder hands back an object index from each add(). These indexes are what container
    // objects reference.
    B list;
    // Parallel lists: keys[i] and values[i] are the object indexes of one dictionary entry.
    QList<quint64> keys;
    QList<quint64> values;
    // The expected key is the encoded key minus its first byte. This works only for ASCII keys
    // short enough (under 15 bytes) for the count to sit inside the marker byte.
    auto entry = [&](const QByteArray& key, const QByteArray& object, const QVariant& value) {
        keys.append(list.add(key));
        values.append(list.add(object));
        expected->insert(QString::fromLatin1(key.mid(1)), value);
    };
    // Integers of each width named by the keys, from one byte up to sixteen, all read back as
    // qint64. The one- and four-byte values 200 and 0xDEADBEEF (3735928559) come back positive, so
    // they are not sign-extended.
    entry(B::ascii("int8"), B::integer(200, 0), qint64(200));
    entry(B::ascii("int16"), B::integer(0xBEEF, 1), qint64(0xBEEF));
    entry(B::ascii("int32"), B::integer(0xDEADBEEF, 2), qint64(0xDEADBEEF));
    entry(B::ascii("int64"), B::integer(-5), qint64(-5));
    entry(B::ascii("int128"), B::integer(77, 4), qint64(77));
    entry(B::ascii("real"), B::real(0.25), 0.25);
    // A 32-bit float is widened, so 1.5f is expected as the double 1.5.
    entry(B::ascii("real32"), B::real32(1.5f), 1.5);
    // Binary dates count seconds from 2001-01-01 00:00 UTC. So 86400.5 is one day and half a
    // second later: 2001-01-02 00:00:00.500.
    entry(B::ascii("date"), B::date(86400.5), QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), Qt::UTC));
    entry(B::ascii("data"), B::data(QByteArray("\x00\xff", 2)), QByteArray("\x00\xff", 2));
    // Longer than 14: the count follows the marker.
    entry(B::ascii("ascii"), B::ascii(QByteArray(40, 'a')), QString(40, QLatin1Char('a')));
    entry(B::ascii("utf16"), B::utf16(QStringLiteral("Zürich ✓")), QStringLiteral("Zürich ✓"));
    entry(B::ascii("yes"), B::boolean(true), true);
    entry(B::ascii("empty"), B::dict({}, {}, referenceSize), QVariantMap{});
    // One string object is referenced twice by the array and is expected as two equal entries.
    const int shared = list.add(B::ascii("shared"));
    entry(B::ascii("array"), B::array({quint64(shared), quint64(shared)}, referenceSize),
          QVariantList{"shared", "shared"});
    // Added by hand, since entry() drops the first byte and reads the rest as Latin-1, which would
    // garble a UTF-16 key.
    keys.append(list.add(B::utf16(QStringLiteral("ключ"))));
    values.append(list.add(B::integer(1, 0)));
    expected->insert(QStringLiteral("ключ"), qint64(1));
    // The top dictionary is added last, after every object its references point to.
    const int top = list.add(B::dict(keys, values, referenceSize));
    return list.build(top, offsetSize, referenceSize);
}

// Each reference width is paired with each offset width, six lists in all. Every pairing must read
// to the same map.
TEST(PropertyListReading, BinaryValuesOfEveryKind)
{
    for (int referenceSize : {1, 2}) {
        for (int offsetSize : {2, 3, 8}) {
            SCOPED_TRACE(testing::Message() << "references " << referenceSize << ", offsets " << offsetSize);
            QVariantMap expected;
            const std::optional<QVariant> value = PropertyList::parse(everyKind(referenceSize, offsetSize, &expected));
            ASSERT_TRUE(value);
            EXPECT_EQ(*value, QVariant(expected));
            // The whole-map comparison could accept a value of another numeric type, so the type
            // of one integer is checked directly.
            EXPECT_EQ(value->toMap().value(QStringLiteral("int64")).typeId(), QMetaType::LongLong);
        }
    }
}

TEST(PropertyListReading, BrokenBinaryListsAreRefused)
{
    const QByteArray nul("\0", 1);
    struct Case {
        const char* what;
        QByteArray input;
    };
    // A list whose only object is also its top object.
    auto single = [](const QByteArray& object) {
        B list;
        return list.build(list.add(object));
    };
    auto inDict = [](const QByteArray& key, const QByteArray& value) {
        B list;
        const int k = list.add(key);
        const int v = list.add(value);
        return list.build(list.add(B::dict({quint64(k)}, {quint64(v)})));
    };
    // `levels` arrays, each holding the one below, around a single true. Here 64 levels are read
    // and 65 are refused.
    auto chain = [](int levels) {
        B list;
        int inner = list.add(B::boolean(true));
        for (int i = 0; i < levels; ++i) {
            inner = list.add(B::array({quint64(inner)}));
        }
        return list.build(inner);
    };
    // A valid one-string list. Most trailer cases below start from it and overwrite a few bytes.
    const QByteArray good = single(B::ascii("fine"));
    // Overwrites bytes `at` positions into the final 32-byte trailer. Offsets 6 and 7 hold the
    // offset and reference widths. Offsets 8, 16 and 24 hold the 8-byte object count, top object
    // and offset-table start.
    auto withTrailer = [&](int at, const QByteArray& bytes) {
        QByteArray data = good;
        data.replace(data.size() - 32 + at, bytes.size(), bytes);
        return data;
    };
    const Case cases[] = {
        {"NUL in a string", inDict(B::ascii("k"), B::ascii("a" + nul + "b"))},
        {"NUL in a UTF-16 string", inDict(B::ascii("k"), B::utf16(QString(QChar(0))))},
        {"NUL in a key", inDict(B::ascii("k" + nul), B::boolean(true))},
        {"NUL nested", [&] {
             B list;
             const int s = list.add(B::ascii(nul));
             const int a = list.add(B::array({quint64(s)}));
             const int k = list.add(B::ascii("k"));
             return list.build(list.add(B::dict({quint64(k)}, {quint64(a)})));
         }()},
        {"a key that is no string", inDict(B::integer(1), B::boolean(true))},
        {"an array that holds itself", [] {
             B list;
             // Object 0 is an array whose one reference is 0, itself.
             return list.build(list.add(B::array({0})));
         }()},
        {"a cycle through a dictionary", [] {
             B list;
             const int k = list.add(B::ascii("k"));
             // Object 1 is a dictionary whose value refers to object 2. Object 2 is an array
             // referring back to 1, so reading from 1 loops.
             list.add(B::dict({quint64(k)}, {2}));
             list.add(B::array({1}));
             return list.build(1);
         }()},
        {"a reference past the objects", single(B::array({9}))},
        {"a count past the end", single(B::marker(0xA, quint64(1) << 62))},
        {"a string count past the end", single(B::marker(0x5, 1000) + "abc")},
        {"a data count past the end", single(B::marker(0x4, ~quint64(0)))},
        {"a UTF-16 count past the end", single(B::marker(0x6, quint64(1) << 63))},
        {"a count that is no integer", single("\x5F\x23" + QByteArray(8, 'x'))},
        {"an integer cut short", single("\x13\x01")},
        {"an integer wider than 16 bytes", single("\x15" + QByteArray(32, '\x01'))},
        {"a date past any calendar", single(B::date(1e300))},
        {"a date that is no number", single(B::date(std::numeric_limits<double>::quiet_NaN()))},
        {"a null object", single(QByteArray(1, '\0'))},
        {"a set", single("\xC0")},
        {"an unassigned marker", single("\xE0")},
        {"deeper than any real list", chain(65)},
        {"no objects", withTrailer(8, B::bigEndian(0, 8))},
        {"the top object past the objects", withTrailer(16, B::bigEndian(1, 8))},
        {"the offset table past the end", withTrailer(24, B::bigEndian(1u << 30, 8))},
        {"the offset table inside the header", withTrailer(24, B::bigEndian(2, 8))},
        {"an object count past the table", withTrailer(8, B::bigEndian(~quint64(0) / 2, 8))},
        {"an offset width of 0", withTrailer(6, QByteArray(1, '\0'))},
        {"a reference width of 9", withTrailer(7, QByteArray(1, '\x09'))},
        {"an offset past the objects", [&] {
             QByteArray data = good;
             // The offset table is the two bytes just before the trailer. Setting the high byte to
             // 0x7f makes the offset at least 0x7f00 (32512), far past this short list.
             data[data.size() - 34] = '\x7f'; // the one offset, two bytes wide
             return data;
         }()},
        {"too short", QByteArray("bplist00") + QByteArray(20, '\0')},
        {"a later version", QByteArray("bplist15") + good.mid(8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each broken list must be refused rather than read or left to stop the program.
        EXPECT_FALSE(PropertyList::parse(c.input));
        // Cut short anywhere in its last 40 bytes, it is never read past its end (the address
        // sanitizer watches each copy's exact allocation).
        for (qsizetype size = c.input.size() - 1; size > c.input.size() - 40 && size > 0; --size) {
            (void)PropertyList::parse(c.input.left(size));
        }
    }
    // Both limits hold from the accepting side: the unedited list and a 64-level chain still read.
    EXPECT_TRUE(PropertyList::parse(good));
    EXPECT_TRUE(PropertyList::parse(chain(64)));
}

// Arrays reference the level below twice, so following every reference would visit 2^60 leaves.
// The test can only finish if each object is read once and its value reused, and if a second
// reference to the same object is not taken for a cycle.
TEST(PropertyListReading, SharedObjectsAreReadOnce)
{
    // Sixty levels of arrays each holding the level below twice: 2^60 paths through 61 objects.
    B list;
    int inner = list.add(B::ascii("leaf"));
    for (int i = 0; i < 60; ++i) {
        inner = list.add(B::array({quint64(inner), quint64(inner)}));
    }
    const std::optional<QVariant> value = PropertyList::parse(list.build(inner));
    ASSERT_TRUE(value);
    QVariant node = *value;
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(node.toList().size(), 2);
        // Walks down one branch per level to the leaf string.
        node = node.toList().constLast();
    }
    EXPECT_EQ(node, QVariant(QStringLiteral("leaf")));
}

// A file is read whole up to the bound and refused past it, whatever its size against the
// reader's buffer.
TEST(PropertyListReading, FilesAreReadWholeUpToTheBound)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray head = "<plist><dict><key>k</key><string>";
    const QByteArray tail = "</string></dict></plist>";
    struct Case {
        qint64 size;
        qint64 bound;
        bool read;
    };
    for (const Case& c : {Case{200, 200, true}, Case{201, 200, false}, Case{200 * 1024, 200 * 1024, true},
                          Case{200 * 1024 + 1, 200 * 1024, false}, Case{70, 1024 * 1024, true}}) {
        // Pads the string so the file is exactly c.size bytes. The head is 33 bytes and the tail
        // 24, so a 200-byte file holds 143 x's.
        const QByteArray text(c.size - head.size() - tail.size(), 'x');
        const QString path = folder.filePath(QStringLiteral("list-%1.plist").arg(c.size));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(head + text + tail);
        file.close();
        // Each bound is met exactly and then exceeded by one byte, at a small size and at 200 KiB.
        // A small file is also read under a 1 MiB bound.
        const std::optional<QVariant> value = PropertyList::readFile(path, c.bound);
        EXPECT_EQ(value.has_value(), c.read) << c.size << " of at most " << c.bound;
        // The string's length proves the whole file was read, not just a prefix.
        if (value && c.read) {
            EXPECT_EQ(value->toMap().value(QStringLiteral("k")).toString().size(), text.size());
        }
    }
    // A file that does not exist gives nullopt.
    EXPECT_FALSE(PropertyList::readFile(folder.filePath(QStringLiteral("missing.plist")), 1024));
}

} // namespace
} // namespace ambrix::test
