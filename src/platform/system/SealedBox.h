#pragma once

#include <QByteArray>

#include <optional>

namespace ambrix::platform {

// Authenticated encryption with AES-256-GCM in the "combined" layout: a 12-byte nonce, the
// ciphertext (as long as the plaintext) and the 16-byte tag, in that order, with no associated
// data. Opening verifies the tag before any plaintext is handed out.
class SealedBox {
public:
    static constexpr int keyLength = 32;
    static constexpr int nonceLength = 12;
    static constexpr int tagLength = 16;
    // The smallest sealed box: an empty plaintext.
    static constexpr int overhead = nonceLength + tagLength;

    SealedBox() = delete;

    // Seals the plaintext under a 32-byte key with a fresh random nonce; none when the key has
    // the wrong length or the cipher fails.
    static std::optional<QByteArray> seal(const QByteArray& plaintext, const QByteArray& key);
    // The same with a given 12-byte nonce (known-answer tests; never reuse a nonce under one key).
    static std::optional<QByteArray> seal(const QByteArray& plaintext, const QByteArray& key,
                                          const QByteArray& nonce);
    // The plaintext of a combined box; none when it is shorter than 28 bytes, the key has the
    // wrong length, or the tag does not verify (another key, any changed byte).
    static std::optional<QByteArray> open(const QByteArray& combined, const QByteArray& key);

    // The SHA-256 digest of the bytes.
    static QByteArray sha256(const QByteArray& data);
    // `length` bytes from the system's random source; none when it fails.
    static std::optional<QByteArray> randomBytes(int length);
};

} // namespace ambrix::platform
