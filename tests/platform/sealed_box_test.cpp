/*
 * Checks SealedBox's static primitives one at a time. SHA-256 is compared against fixed
 * known-answer digests for empty input and for "abc". Random bytes are checked for their lengths
 * and for refusal of a negative length. A seal and open round trip shows that a box opens only
 * under its own key and that each seal draws a fresh nonce.
 */
#include "platform/system/SealedBox.h"

#include <gtest/gtest.h>

namespace ambrix::platform {
namespace {

TEST(SealedBoxPrimitives, DigestMatchesTheStandardsKnownAnswers)
{
    EXPECT_EQ(SealedBox::sha256(QByteArray()).toHex(),
              QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(SealedBox::sha256("abc").toHex(),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(SealedBoxPrimitives, RandomBytesComeInTheAskedLengthAndDiffer)
{
    // The lengths run from zero through the nonce and key sizes up to 65536, and each must come
    // back with exactly that size.
    for (const int length : {0, 1, SealedBox::nonceLength, SealedBox::keyLength, 1 << 16}) {
        const std::optional<QByteArray> bytes = SealedBox::randomBytes(length);
        ASSERT_TRUE(bytes.has_value()) << length;
        EXPECT_EQ(bytes->size(), length);
    }
    EXPECT_NE(SealedBox::randomBytes(SealedBox::keyLength), SealedBox::randomBytes(SealedBox::keyLength));
    // A negative length gives no value at all, not an empty array.
    EXPECT_FALSE(SealedBox::randomBytes(-1).has_value());
}

TEST(SealedBoxPrimitives, ABoxSealedWithAFreshNonceOpensOnlyUnderItsKey)
{
    const QByteArray key = *SealedBox::randomBytes(SealedBox::keyLength);
    const std::optional<QByteArray> sealed = SealedBox::seal("the arrangement", key);
    ASSERT_TRUE(sealed.has_value());
    // The 15-byte text grows by exactly SealedBox::overhead, so the added size does not depend on
    // the text.
    EXPECT_EQ(sealed->size(), qsizetype(15 + SealedBox::overhead));
    EXPECT_EQ(SealedBox::open(*sealed, key), QByteArray("the arrangement"));
    // A second random key of the right length must make open fail, not return garbage.
    EXPECT_FALSE(SealedBox::open(*sealed, *SealedBox::randomBytes(SealedBox::keyLength)).has_value());
    // Two seals of one text differ: each has a nonce of its own.
    EXPECT_NE(SealedBox::seal("the arrangement", key), sealed);
}

} // namespace
} // namespace ambrix::platform
