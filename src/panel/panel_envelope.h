#pragma once
// The sealed form of the panel protocol, version 2: an AES-256-CBC payload
// with a fresh vector, a timestamp and an HMAC-SHA256 over the other fields.
// Keeps the clock offset the panel imposes when the device's clock is off.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

// What an acceptable reply opened to: the payload object, or the server time
// of a clock-skew reply (then `data` is null).
struct PanelOpened {
    nlohmann::ordered_json data;
    std::optional<double> serverTime;

    bool isClockSkew() const { return serverTime.has_value(); }
};

class PanelEnvelope {
public:
    using RandomSource = std::function<QByteArray(int count)>;

    static constexpr const char *keyId = "fl-p1";
    // Replies whose time lies further than this from the corrected clock are refused.
    static constexpr qint64 windowSecs = 43200;

    // Keys from the build's passphrases, the system's secure random source.
    PanelEnvelope();
    PanelEnvelope(const QString &cipherPassphrase, const QString &signingPassphrase, RandomSource random = {});

    // {"k", "t", "iv", "d", "s"} sealing the payload's JSON text.
    nlohmann::ordered_json encrypt(const nlohmann::ordered_json &payload) const;
    // None for every reply that is not acceptable; never throws.
    std::optional<PanelOpened> decrypt(const QString &reply) const;

    qint64 clockOffset() const { return m_offset; }
    void setClockOffset(qint64 secs) { m_offset = secs; }

    // Current Unix time in whole seconds, on the clock seam.
    static qint64 nowSeconds();

private:
    QString sign(const QString &k, qint64 t, const QString &iv, const QString &d) const;

    QByteArray m_cipherKey;
    QByteArray m_signKey;
    RandomSource m_random;
    qint64 m_offset = 0;
};
