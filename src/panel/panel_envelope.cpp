/*
 * Seals JSON payloads into signed envelopes and opens the replies. Both directions share the two
 * keys hashed from the passphrases, and the clock offset that corrects local time when stamping a
 * request and when judging a reply's time. decrypt refuses step by step, from the shape of the
 * fields through time and signature to the deciphered text. A clock-skew reply leaves early with
 * just the server's time; decrypt does not change the offset itself, so the caller has to set it.
 */
#include "panel/panel_envelope.h"

#include "base/clock.h"
#include "base/json_guard.h"
#include "panel/panel_crypto.h"
#include "panel/panel_settings.h"

#include <QStringDecoder>

#include <cmath>

using nlohmann::ordered_json;

PanelEnvelope::PanelEnvelope() : PanelEnvelope(panelCipherPassphrase(), panelSigningPassphrase()) {}

// Hashing turns a passphrase of any length into the 32 bytes AES-256 needs. An empty `random`
// selects secureRandomBytes.
PanelEnvelope::PanelEnvelope(const QString &cipherPassphrase, const QString &signingPassphrase, RandomSource random)
    : m_cipherKey(sha256Of(cipherPassphrase.toUtf8())),
      m_signKey(sha256Of(signingPassphrase.toUtf8())),
      m_random(random ? std::move(random) : RandomSource(&secureRandomBytes)) {}

qint64 PanelEnvelope::nowSeconds() {
    const qint64 ms = Clock::get().nowMs();
    // Rounds down below zero too: -1 ms gives -1 and -1001 ms gives -2, where plain division would
    // give 0 and -1.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// Covers "k|t|iv|d" in exactly this order, as lower-case hex. encrypt and decrypt both use it, so
// a change here alters what is sent and what is accepted.
QString PanelEnvelope::sign(const QString &k, qint64 t, const QString &iv, const QString &d) const {
    const QString text = k + u'|' + QString::number(t) + u'|' + iv + u'|' + d;
    return QString::fromLatin1(hmacSha256(m_signKey, text.toUtf8()).toHex());
}

ordered_json PanelEnvelope::encrypt(const ordered_json &payload) const {
    QByteArray iv = m_random(16);
    // A supplied random source may return another length, but aesRun takes exactly 16 bytes.
    iv.resize(16, '\0');
    const qint64 t = nowSeconds() + m_offset;
    // With `replace`, invalid UTF-8 in the payload becomes a replacement character; the default
    // handler would throw.
    const std::string text = payload.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    const QByteArray cipher =
        aes256CbcEncrypt(m_cipherKey, iv, QByteArray(text.data(), qsizetype(text.size()))).value_or(QByteArray());
    const QString ivText = QString::fromLatin1(iv.toBase64());
    const QString dText = QString::fromLatin1(cipher.toBase64());
    const QString k = QString::fromLatin1(keyId);

    ordered_json env = ordered_json::object();
    env["k"] = keyId;
    env["t"] = t;
    env["iv"] = ivText.toStdString();
    env["d"] = dText.toStdString();
    env["s"] = sign(k, t, ivText, dText).toStdString();
    return env;
}

namespace {
QString qstr(const ordered_json &v) { return QString::fromStdString(v.get_ref<const std::string &>()); }

bool isText(const ordered_json &obj, const char *key) {
    const auto it = obj.find(key);
    return it != obj.end() && it->is_string();
}

std::optional<double> serverTimeOf(const ordered_json &obj) {
    const auto it = obj.find("server_time");
    if (it == obj.end()) return std::nullopt;
    double v = 0;
    if (it->is_number()) {
        v = it->get<double>();
    } else if (it->is_string()) {
        bool ok = false;
        v = qstr(*it).toDouble(&ok);
        if (!ok) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}
} // namespace

std::optional<PanelOpened> PanelEnvelope::decrypt(const QString &reply) const {
    const QByteArray utf8 = reply.toUtf8();
    const ordered_json obj = parseGuardedJson(utf8);
    if (!obj.is_object()) return std::nullopt;

    // This reply carries no sealed fields, so it must be recognised before they are demanded
    // below.
    if (isText(obj, "status") && obj["status"] == "error" && isText(obj, "code") && obj["code"] == "clock_skew") {
        const auto st = serverTimeOf(obj);
        if (!st) return std::nullopt;
        PanelOpened out;
        out.serverTime = *st;
        return out;
    }

    if (!isText(obj, "k") || !isText(obj, "iv") || !isText(obj, "d") || !isText(obj, "s")) return std::nullopt;
    const auto tIt = obj.find("t");
    if (tIt == obj.end() || !tIt->is_number_integer()) return std::nullopt;
    // A larger unsigned value would wrap to a negative time in the signed read below.
    if (tIt->is_number_unsigned() && tIt->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    const qint64 t = tIt->get<qint64>();
    const QString k = qstr(obj["k"]);
    if (k != QLatin1String(keyId)) return std::nullopt;

    // Widened to 128 bits because `t` may be any 64-bit value and the subtraction could overflow.
    // A skew of exactly 43200 seconds still passes, 43201 does not.
    const __int128 skew = __int128(t) - __int128(nowSeconds()) - __int128(m_offset);
    if (skew > windowSecs || skew < -windowSecs) return std::nullopt;

    const QString ivText = qstr(obj["iv"]);
    const QString dText = qstr(obj["d"]);
    // The signature is checked before anything is deciphered.
    if (!constantTimeSame(sign(k, t, ivText, dText), qstr(obj["s"]).toLower())) return std::nullopt;

    const auto iv = decodeStrictBase64(ivText.toLatin1());
    if (!iv || iv->size() != 16) return std::nullopt;
    const auto cipher = decodeStrictBase64(dText.toLatin1());
    if (!cipher) return std::nullopt;
    const auto plain = aes256CbcDecrypt(m_cipherKey, *iv, *cipher);
    if (!plain) return std::nullopt;

    // Stateless makes a character cut off at the end an error instead of holding it back for more
    // input.
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = strict.decode(*plain);
    if (strict.hasError()) return std::nullopt;
    const QByteArray again = text.toUtf8();
    ordered_json payload = parseGuardedJson(again);
    if (!payload.is_object()) return std::nullopt;
    PanelOpened out;
    out.data = std::move(payload);
    return out;
}
