// The panel's envelope: any reply text, and payloads sealed with the right
// keys (so the fuzzer reaches what only a genuine panel could send).

#include "fuzz_input.h"
#include "base/clock.h"
#include "panel/panel_crypto.h"
#include "panel/panel_envelope.h"

namespace {
const char *kCipher = "fuzz-cipher-passphrase";
const char *kSigning = "fuzz_signing_passphrase";

// A constant in place of random bytes, so equal input seals to the same ciphertext.
QByteArray fixedIv(int n) { return QByteArray(n, '\x2a'); }

QString sealed(const QByteArray &plain) {
    const QByteArray iv = fixedIv(16);
    const auto cipher = aes256CbcEncrypt(sha256Of(QByteArray(kCipher)), iv, plain);
    const QString ivText = QString::fromLatin1(iv.toBase64());
    const QString d = QString::fromLatin1(cipher.value_or(QByteArray()).toBase64());
    // Taken at the moment of sealing, so the reply carries a current time when it is opened right
    // after.
    const qint64 t = PanelEnvelope::nowSeconds();
    // The signature covers the version, time, IV and ciphertext joined by bars. These must be the
    // very texts placed in the JSON below, or the signature would not match the reply.
    const QString msg = QStringLiteral("fl-p1|") + QString::number(t) + u'|' + ivText + u'|' + d;
    const QString s = QString::fromLatin1(hmacSha256(sha256Of(QByteArray(kSigning)), msg.toUtf8()).toHex());
    return QStringLiteral("{\"k\":\"fl-p1\",\"t\":%1,\"iv\":\"%2\",\"d\":\"%3\",\"s\":\"%4\"}").arg(t).arg(ivText, d, s);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static PanelEnvelope envelope(kCipher, kSigning, &fixedIv);
    const FuzzChoice in = fuzzChoice(data, size);
    // Odd first bytes go through the seal and reach the code behind the signature check; even ones
    // are given as raw reply text.
    const QString reply = in.pick % 2 ? sealed(in.rest) : QString::fromUtf8(in.rest);
    if (const auto opened = envelope.decrypt(reply); opened && !opened->isClockSkew()) (void)opened->data.dump();
    return 0;
}
