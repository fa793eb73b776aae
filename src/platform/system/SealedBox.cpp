/*
 * Seals and opens AES-256-GCM boxes through libcrypto entry points that are looked up at run time
 * instead of linked. The first seal or open calls cipher(), which loads the library once through
 * loadCipher and keeps the resulting table of function pointers for the rest of the process. A
 * failed load is not retried, and every later seal and open then returns none. Each seal or open
 * builds its own CipherContext, so calls share only that read-only table. Hashing goes through Qt
 * and random bytes come straight from the kernel, so neither needs the library.
 */
#include "platform/system/SealedBox.h"

#include "platform/log/PlatformLog.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <dlfcn.h>
#include <sys/random.h>

#include <cerrno>
#include <limits>
#include <memory>

namespace ambrix::platform {

namespace {

// The cipher comes from the system's libcrypto, loaded the first time a box is sealed or opened
// rather than with the program: only backups need it, and every library loaded at start-up
// delays the launcher's first window. The declarations of <openssl/evp.h> give each entry point
// its type; the library is found by its soname on the loader's usual path, as a link would.
struct Cipher {
    decltype(&EVP_CIPHER_CTX_new) contextNew = nullptr;
    decltype(&EVP_CIPHER_CTX_free) contextFree = nullptr;
    decltype(&EVP_CIPHER_CTX_ctrl) contextControl = nullptr;
    decltype(&EVP_aes_256_gcm) aes256Gcm = nullptr;
    decltype(&EVP_EncryptInit_ex) encryptInit = nullptr;
    decltype(&EVP_EncryptUpdate) encryptUpdate = nullptr;
    decltype(&EVP_EncryptFinal_ex) encryptFinal = nullptr;
    decltype(&EVP_DecryptInit_ex) decryptInit = nullptr;
    decltype(&EVP_DecryptUpdate) decryptUpdate = nullptr;
    decltype(&EVP_DecryptFinal_ex) decryptFinal = nullptr;
};

// Looks the symbol up and casts it to the pointer type declared for that entry point; false when
// the library does not export the name.
template <typename Function>
bool resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Fills the whole table or nothing: one missing entry point fails the load, so callers never meet
// a half-filled Cipher.
std::optional<Cipher> loadCipher()
{
    void* library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = dlerror();
        platformLog(PlatformLogLevel::error,
                    QStringLiteral("Sealed boxes are unavailable: %1").arg(QString::fromLocal8Bit(error ? error : "")));
        return std::nullopt;
    }
    Cipher cipher;
    // Kept loaded for the rest of the process: the entry points stay in use.
    if (!resolve(library, "EVP_CIPHER_CTX_new", cipher.contextNew)
        || !resolve(library, "EVP_CIPHER_CTX_free", cipher.contextFree)
        || !resolve(library, "EVP_CIPHER_CTX_ctrl", cipher.contextControl)
        || !resolve(library, "EVP_aes_256_gcm", cipher.aes256Gcm)
        || !resolve(library, "EVP_EncryptInit_ex", cipher.encryptInit)
        || !resolve(library, "EVP_EncryptUpdate", cipher.encryptUpdate)
        || !resolve(library, "EVP_EncryptFinal_ex", cipher.encryptFinal)
        || !resolve(library, "EVP_DecryptInit_ex", cipher.decryptInit)
        || !resolve(library, "EVP_DecryptUpdate", cipher.decryptUpdate)
        || !resolve(library, "EVP_DecryptFinal_ex", cipher.decryptFinal)) {
        platformLog(PlatformLogLevel::error, QStringLiteral("Sealed boxes are unavailable: libcrypto lacks an entry point"));
        return std::nullopt;
    }
    return cipher;
}

// The loaded cipher, or none when the library could not be loaded (every box then fails).
const Cipher* cipher()
{
    // A function-local static is initialised once, even when first calls run concurrently, so the
    // library is loaded at most once; a failure is remembered as an empty optional.
    static const std::optional<Cipher> loaded = loadCipher();
    return loaded ? &*loaded : nullptr;
}

// Owns one cipher context for a single seal or open and frees it through the loaded library when
// it leaves scope, including on every early return. The context is null when allocation failed,
// which the bool conversion reports. The Cipher reference points into the static table, which
// outlives every context.
class CipherContext {
public:
    explicit CipherContext(const Cipher& cipher) : cipher_(cipher), context_(cipher.contextNew()) {}
    ~CipherContext()
    {
        if (context_) {
            cipher_.contextFree(context_);
        }
    }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;

    EVP_CIPHER_CTX* get() const { return context_; }
    explicit operator bool() const { return context_ != nullptr; }

private:
    const Cipher& cipher_;
    EVP_CIPHER_CTX* context_;
};

// Views a byte array's storage as the unsigned bytes the cipher calls take; the non-const overload
// goes through data(), which may detach the array into a writable buffer of its own.
const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

unsigned char* bytes(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}

} // namespace

// Draws a fresh 12-byte nonce on every call, so sealing the same plaintext twice gives different
// boxes; a failing random source means no box.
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
    // The size cap keeps both the combined length and the int length handed to the cipher within
    // int. A wrong key or nonce length is refused before the library is even loaded.
    if (key.size() != keyLength || nonce.size() != nonceLength
        || plaintext.size() > std::numeric_limits<int>::max() - overhead) {
        return std::nullopt;
    }
    const Cipher* evp = cipher();
    if (!evp) {
        return std::nullopt;
    }
    const CipherContext context(*evp);
    // The cipher is chosen first and the nonce length set before the key and nonce are given, so
    // the length is known when the nonce is installed.
    if (!context || evp->encryptInit(context.get(), evp->aes256Gcm(), nullptr, nullptr, nullptr) != 1
        || evp->contextControl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceLength, nullptr) != 1
        || evp->encryptInit(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1) {
        return std::nullopt;
    }
    // For a 5-byte plaintext the box is 33 bytes: the nonce at 0–11, the ciphertext at 12–16 and
    // the tag at 17–32.
    QByteArray combined(nonceLength + plaintext.size() + tagLength, Qt::Uninitialized);
    std::copy(nonce.begin(), nonce.end(), combined.begin());
    unsigned char* out = bytes(combined) + nonceLength;
    int written = 0;
    // An empty plaintext skips the update and leaves written at 0; the final step still runs, so
    // the tag covers the empty message.
    if (!plaintext.isEmpty()
        && evp->encryptUpdate(context.get(), out, &written, bytes(plaintext), static_cast<int>(plaintext.size())) != 1) {
        return std::nullopt;
    }
    int finalWritten = 0;
    // GCM gives exactly one output byte per input byte, so any other total is treated as a
    // failure.
    if (evp->encryptFinal(context.get(), out + written, &finalWritten) != 1
        || written + finalWritten != plaintext.size()) {
        return std::nullopt;
    }
    // The tag is read only after the final step, into the 16 bytes right after the ciphertext.
    if (evp->contextControl(context.get(), EVP_CTRL_GCM_GET_TAG, tagLength, out + plaintext.size()) != 1) {
        return std::nullopt;
    }
    return combined;
}

std::optional<QByteArray> SealedBox::open(const QByteArray& combined, const QByteArray& key)
{
    // Fewer than 28 bytes cannot hold a nonce and a tag, so such input is refused before any
    // decryption.
    if (key.size() != keyLength || combined.size() < overhead) {
        return std::nullopt;
    }
    // A 33-byte box leaves 5 ciphertext bytes; a 28-byte box leaves 0 and opens to an empty
    // plaintext if its tag verifies.
    const qsizetype length = combined.size() - overhead;
    if (length > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    const unsigned char* nonce = bytes(combined);
    const unsigned char* ciphertext = nonce + nonceLength;
    // The tag is copied out because the control call takes a writable pointer, while the combined
    // box is const.
    QByteArray tag = combined.right(tagLength);

    const Cipher* evp = cipher();
    if (!evp) {
        return std::nullopt;
    }
    const CipherContext context(*evp);
    if (!context || evp->decryptInit(context.get(), evp->aes256Gcm(), nullptr, nullptr, nullptr) != 1
        || evp->contextControl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceLength, nullptr) != 1
        || evp->decryptInit(context.get(), nullptr, nullptr, bytes(key), nonce) != 1) {
        return std::nullopt;
    }
    // The plaintext is decrypted into a buffer of its own and only returned once the tag has
    // verified; a failed check wipes it.
    QByteArray plaintext(length, Qt::Uninitialized);
    int written = 0;
    if (length > 0
        && evp->decryptUpdate(context.get(), bytes(plaintext), &written, ciphertext, static_cast<int>(length)) != 1) {
        plaintext.fill('\0');
        return std::nullopt;
    }
    // The expected tag must be installed before the final step, since that step is where the
    // comparison is made.
    if (evp->contextControl(context.get(), EVP_CTRL_GCM_SET_TAG, tagLength, bytes(tag)) != 1) {
        plaintext.fill('\0');
        return std::nullopt;
    }
    int finalWritten = 0;
    // A tag that does not match makes the final step fail here, and the decrypted bytes are wiped
    // as on every other failure.
    if (evp->decryptFinal(context.get(), bytes(plaintext) + written, &finalWritten) != 1
        || written + finalWritten != length) {
        plaintext.fill('\0');
        return std::nullopt;
    }
    return plaintext;
}

QByteArray SealedBox::sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

std::optional<QByteArray> SealedBox::randomBytes(int length)
{
    // Zero gives an empty array, and the loop below never calls the kernel.
    if (length < 0) {
        return std::nullopt;
    }
    QByteArray data(length, Qt::Uninitialized);
    // The kernel's generator, as the cipher library's own would seed from; a large request may
    // come in parts.
    qsizetype filled = 0;
    while (filled < data.size()) {
        // Flags 0 read the kernel's urandom source and wait until it is initialised. EINTR retries
        // the same remainder; any other error gives none.
        const ssize_t got = getrandom(data.data() + filled, static_cast<size_t>(data.size() - filled), 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        filled += got;
    }
    return data;
}

} // namespace ambrix::platform
