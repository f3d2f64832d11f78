/*
 * Hashes, signs, enciphers and compares through OpenSSL, with Qt byte arrays going in and out.
 * Both AES directions run through aesRun, so key and vector sizes are checked in one place. A hash
 * that fails comes back empty, and aesRun then refuses it as a key because it is not 32 bytes
 * long.
 */
#include "panel/panel_crypto.h"

#include <QRandomGenerator>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>

QByteArray sha256Of(const QByteArray &bytes) {
    QByteArray out(32, '\0');
    unsigned int len = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), reinterpret_cast<unsigned char *>(out.data()), &len,
                   EVP_sha256(), nullptr) != 1 || len != 32)
        return {};
    return out;
}

QByteArray hmacSha256(const QByteArray &key, const QByteArray &message) {
    QByteArray out(32, '\0');
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.constData(), key.size(), reinterpret_cast<const unsigned char *>(message.constData()),
              size_t(message.size()), reinterpret_cast<unsigned char *>(out.data()), &len) || len != 32)
        return {};
    return out;
}

QByteArray secureRandomBytes(int count) {
    QByteArray out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) == 1) return out;
    // Both sources are the system's CSPRNG; this one only serves if OpenSSL's fails.
    auto *gen = QRandomGenerator::system();
    // bounded(256) yields 0 to 255, so a byte can take its full range.
    for (int i = 0; i < count; ++i) out[i] = char(gen->bounded(256));
    return out;
}

namespace {
// Lets the unique_ptr in aesRun free the context on its early returns too.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};

std::optional<QByteArray> aesRun(bool encrypt, const QByteArray &key, const QByteArray &iv, const QByteArray &in) {
    if (key.size() != 32 || iv.size() != 16) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *v = reinterpret_cast<const unsigned char *>(iv.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1) return std::nullopt;
    // Padding adds up to 16 bytes, so the buffer needs room beyond the input: 20 bytes encrypt to
    // 32, here in a buffer of 52.
    QByteArray out(in.size() + 32, '\0');
    int n1 = 0, n2 = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char *>(in.constData()), int(in.size())) != 1)
        return std::nullopt;
    // When deciphering, this step strips the padding and fails if it is malformed, as it usually
    // is under a wrong key.
    if (EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1) return std::nullopt;
    out.resize(n1 + n2);
    return out;
}
} // namespace

std::optional<QByteArray> aes256CbcEncrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &plain) {
    return aesRun(true, key, iv, plain);
}

std::optional<QByteArray> aes256CbcDecrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &cipher) {
    // Padding gives even an empty text one full block, so a genuine ciphertext is never empty.
    if (cipher.isEmpty() || cipher.size() % 16 != 0) return std::nullopt;
    return aesRun(false, key, iv, cipher);
}

// "QQ" and "QR==" both stand for the byte "A", whose canonical form is "QQ==", so both are
// refused. An empty text decodes to empty bytes, not to none; callers check the size they need.
std::optional<QByteArray> decodeStrictBase64(const QByteArray &text) {
    auto res = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!res) return std::nullopt;
    // Re-encoding must give the text back: rejects missing padding and non-zero spare bits.
    if (res.decoded.toBase64() != text) return std::nullopt;
    return res.decoded;
}

bool constantTimeSame(const QString &a, const QString &b) {
    const qsizetype la = a.size(), lb = b.size();
    // Starting from the lengths keeps "ab" and "ab" plus a null character apart, since the loop
    // reads missing positions as 0.
    quint64 diff = quint64(la ^ lb);
    const qsizetype n = la > lb ? la : lb;
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const quint32 ca = i < la ? pa[i].unicode() : 0;
        const quint32 cb = i < lb ? pb[i].unicode() : 0;
        diff |= ca ^ cb;
    }
    return diff == 0;
}
