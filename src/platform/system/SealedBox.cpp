#include "platform/system/SealedBox.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <limits>
#include <memory>

namespace ambrix::platform {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext()
{
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

unsigned char* bytes(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}

} // namespace

std::optional<QByteArray> SealedBox::seal(const QByteArray& plaintext, const QByteArray& key)
{
    const std::optional<QByteArray> nonce = randomBytes(nonceLength);
    if (!nonce) {
        return std::nullopt;
    }
    return seal(plaintext, key, *nonce);
}

std::optional<QByteArray> SealedBox::seal(const QByteArray& plaintext, const QByteArray& key, const QByteArray& nonce)
{
    if (key.size() != keyLength || nonce.size() != nonceLength
        || plaintext.size() > std::numeric_limits<int>::max() - overhead) {
        return std::nullopt;
    }
    CipherContext context = newContext();
    if (!context
        || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceLength, nullptr) != 1
        || EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1) {
        return std::nullopt;
    }
    QByteArray combined(nonceLength + plaintext.size() + tagLength, Qt::Uninitialized);
    std::copy(nonce.begin(), nonce.end(), combined.begin());
    unsigned char* out = bytes(combined) + nonceLength;
    int written = 0;
    if (!plaintext.isEmpty()
        && EVP_EncryptUpdate(context.get(), out, &written, bytes(plaintext), static_cast<int>(plaintext.size())) != 1) {
        return std::nullopt;
    }
    int finalWritten = 0;
    if (EVP_EncryptFinal_ex(context.get(), out + written, &finalWritten) != 1
        || written + finalWritten != plaintext.size()) {
        return std::nullopt;
    }
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagLength, out + plaintext.size()) != 1) {
        return std::nullopt;
    }
    return combined;
}

std::optional<QByteArray> SealedBox::open(const QByteArray& combined, const QByteArray& key)
{
    if (key.size() != keyLength || combined.size() < overhead) {
        return std::nullopt;
    }
    const qsizetype length = combined.size() - overhead;
    if (length > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    const unsigned char* nonce = bytes(combined);
    const unsigned char* ciphertext = nonce + nonceLength;
    QByteArray tag = combined.right(tagLength);

    CipherContext context = newContext();
    if (!context
        || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceLength, nullptr) != 1
        || EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), nonce) != 1) {
        return std::nullopt;
    }
    // The plaintext is decrypted into a buffer of its own and only returned once the tag has
    // verified; a failed check wipes it.
    QByteArray plaintext(length, Qt::Uninitialized);
    int written = 0;
    if (length > 0
        && EVP_DecryptUpdate(context.get(), bytes(plaintext), &written, ciphertext, static_cast<int>(length)) != 1) {
        plaintext.fill('\0');
        return std::nullopt;
    }
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagLength, bytes(tag)) != 1) {
        plaintext.fill('\0');
        return std::nullopt;
    }
    int finalWritten = 0;
    if (EVP_DecryptFinal_ex(context.get(), bytes(plaintext) + written, &finalWritten) != 1
        || written + finalWritten != length) {
        plaintext.fill('\0');
        return std::nullopt;
    }
    return plaintext;
}

QByteArray SealedBox::sha256(const QByteArray& data)
{
    QByteArray digest(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    SHA256(bytes(data), static_cast<size_t>(data.size()), bytes(digest));
    return digest;
}

std::optional<QByteArray> SealedBox::randomBytes(int length)
{
    QByteArray data(length, Qt::Uninitialized);
    if (length > 0 && RAND_bytes(bytes(data), length) != 1) {
        return std::nullopt;
    }
    return data;
}

} // namespace ambrix::platform
