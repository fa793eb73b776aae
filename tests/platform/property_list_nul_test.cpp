// Inputs the fuzzer found: a binary property list whose string holds a NUL character used to
// stop the program inside the plist library, at the scan of a bundle carrying it.
#include "platform/bundle/BundleReader.h"
#include "platform/defaults/PropertyList.h"
#include "support/TestSupport.h"

#include <QVariantMap>

#include <gtest/gtest.h>

namespace ambrix::test {
namespace {

// An Info.plist the fuzzer made from a real one: one of its strings carries a NUL character and
// a length that disagrees with it.
const QByteArray foundInfoPlist = QByteArray::fromHex(
    "62706c6973743030d60102030405060708090a0b0c0d0e0c0f101112175f1013434642756e646c65446973706c61794e616d655f1012"
    "434642756e646c6545786563757461626c655f1010434642756e646c6549636f6e46696c655f1012434642756e646c654964656e7469"
    "666965725c434642756e646c654e616d655f101a434642756e646c6553686f727456657231305f10207075626c69632e8f0100000000"
    "0000676f72792e70726f5f10194c534170706c69636174696f6e43617465676f727954797065544c697374564e6573746564584d7920"
    "4e6f746573554e6f7465735741707049636f6e5f10116f72672e6578616d706c652e4e6f74657353322e31533231305f10207075626c"
    "69632c6170702d63617465676f72792e70726f647563746976697479a4131415161001234004000000000000095178d118195161d11a"
    "1b5162a00008001d00330048005b0070007d009a00ac00c800cd00d400dd00e300eb00ff01030107012a012f0131013a013b013d0140"
    "0142014501470000000000000201000000000000001c00000000000000000000000000000148");

TEST(PropertyListFindings, AStringWithANulInsideDoesNotStopTheProgram)
{
    const std::optional<QVariant> parsed = platform::PropertyList::parse(foundInfoPlist);
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(parsed->toMap().isEmpty());

    const QString bundle = makeTempDir(QStringLiteral("plist-nul")) + QStringLiteral("/Nul.app");
    ASSERT_TRUE(writeFile(bundle + QStringLiteral("/Contents/Info.plist"), foundInfoPlist));
    const std::optional<platform::BundleInfo> read = platform::BundleReader::read(bundle);
    EXPECT_TRUE(read);
}

} // namespace
} // namespace ambrix::test
