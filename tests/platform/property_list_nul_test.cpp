// Inputs the fuzzer found: property lists, binary and XML, whose string or key holds a NUL
// character used to stop the program inside the plist library, at the scan of a bundle carrying
// one or at the first read of such a settings file. Such a list is refused: the bundle is passed
// over like one with a broken Info.plist, the settings file is unreadable.
#include "platform/bundle/BundleReader.h"
#include "platform/defaults/PropertyList.h"
#include "platform/defaults/UserDefaults.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace ambrix::test {
namespace {

// Info.plist files the fuzzer made from a real one: a string, and a key, with a NUL inside.
const QByteArray nulInString = QByteArray::fromHex(
    "62706c6973743030d60102030405060708090a0b0c0d0e0c0f101112175f1013434642756e646c65446973706c61794e616d655f1012"
    "434642756e646c6545786563757461626c655f1010434642756e646c6549636f6e46696c655f1012434642756e646c654964656e7469"
    "666965725c434642756e646c654e616d655f101a434642756e646c6553686f727456657231305f10207075626c69632e8f0100000000"
    "0000676f72792e70726f5f10194c534170706c69636174696f6e43617465676f727954797065544c697374564e6573746564584d7920"
    "4e6f746573554e6f7465735741707049636f6e5f10116f72672e6578616d706c652e4e6f74657353322e31533231305f10207075626c"
    "69632c6170702d63617465676f72792e70726f647563746976697479a4131415161001234004000000000000095178d118195161d11a"
    "1b5162a00008001d00330048005b0070007d009a00ac00c800cd00d400dd00e300eb00ff01030107012a012f0131013a013b013d0140"
    "0142014501470000000000000201000000000000001c00000000000000000000000000000148");
const QByteArray nulInKey = QByteArray::fromHex(
    "62706c6973743030da0102030405060708090a0b0c0d0e0c0f101112175f1013434642756e646c65446973706f647563746976697479"
    "a41314151610012340040000000061626c655f1010434642756e646c6549636f6e46696c655f1012434c42756e646c654964656e7469"
    "666965725c434642756e646c654e616d655f101a434642756e646c6553686f7274566572736f53696e7472696e675f100f434642556e"
    "646c6556657273696f6e5f10194c534170706c69636174696f6e43617465676f727954797065544c697374564e6573746564584d7920"
    "4e6f746573554e6f7465735741707049636f6e5f10116f72672e6578616d706c652e4e6f74657353322e31533231305f10207075626c"
    "69632c6170702d63617465676f72792e70726f647563746976697479a4131415161001234004000000000000095178d118195161d11a"
    "1b5162a00008001d00330048005b0070007d009a00ac00c800cd00d400dd00e300eb00ff01030107012a012f0131013a013b013d0140"
    "0142014501470000000000000201000000000000001c00000000000000000000000000000148");

TEST(PropertyListFindings, AStringOrKeyWithANulInsideIsRefusedWithoutStoppingTheProgram)
{
    const QString folder = makeTempDir(QStringLiteral("plist-nul"));
    for (const QByteArray& input : {nulInString, nulInKey}) {
        EXPECT_FALSE(platform::PropertyList::parse(input));
        const QString bundle = folder + QStringLiteral("/Nul.app");
        ASSERT_TRUE(writeFile(bundle + QStringLiteral("/Contents/Info.plist"), input));
        EXPECT_FALSE(platform::BundleReader::read(bundle));
    }
    // The same list without the NUL reads.
    QByteArray repaired = nulInString;
    repaired.replace(QByteArray("\x8f\x01\0\0\0\0\0\0", 8), QByteArray("\x8f\x01xxxxxx", 8));
    ASSERT_NE(repaired, nulInString);
    EXPECT_TRUE(platform::PropertyList::parse(repaired));
}

// An Info.plist in the XML form with binary bytes, a NUL among them, inside a <string>: it
// stopped the program at every start while the bundle was in an application folder.
constexpr char xmlWithBinaryStringText[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "\t<key>CFBundleIdentifier</key>\n\t<string>org.example.Notes</string>\n"
    "\t<key>CFBundleName</key>\n\t<string>No\0\x01\x7f" "tes</string>\n</dict>\n</plist>\n";
const QByteArray xmlWithBinaryString(xmlWithBinaryStringText, sizeof xmlWithBinaryStringText - 1);

TEST(PropertyListFindings, AnXmlStringWithBinaryBytesIsRefusedByEveryReader)
{
    ASSERT_TRUE(xmlWithBinaryString.contains('\0'));
    ASSERT_TRUE(xmlWithBinaryString.endsWith("</plist>\n"));
    EXPECT_FALSE(platform::PropertyList::parse(xmlWithBinaryString));

    const QString bundle = makeTempDir(QStringLiteral("plist-xml-nul")) + QStringLiteral("/Notes.app");
    ASSERT_TRUE(writeFile(bundle + QStringLiteral("/Contents/Info.plist"), xmlWithBinaryString));
    EXPECT_FALSE(platform::BundleReader::read(bundle));

    // The settings file: nothing reads from it, and the first write keeps it aside for a person.
    platform::UserDefaults& defaults = platform::UserDefaults::domain(QStringLiteral("test.plist-nul"));
    for (const QByteArray& input : {xmlWithBinaryString, nulInString}) {
        ASSERT_TRUE(writeFile(defaults.filePath(), input));
        EXPECT_FALSE(defaults.object(QStringLiteral("CFBundleIdentifier")));
        defaults.setString(QStringLiteral("after"), QStringLiteral("written"));
        EXPECT_EQ(defaults.stringValue(QStringLiteral("after"), QString()), QStringLiteral("written"));
        QFile::remove(defaults.filePath());
    }

    // Without the NUL the same list reads.
    QByteArray repaired = xmlWithBinaryString;
    repaired.replace(QByteArray("No\0\x01\x7f" "tes", 8), "Notes");
    const std::optional<QVariant> value = platform::PropertyList::parse(repaired);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->toMap().value(QStringLiteral("CFBundleName")), QVariant(QStringLiteral("Notes")));
}

} // namespace
} // namespace ambrix::test
