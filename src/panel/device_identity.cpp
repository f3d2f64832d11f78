/*
 * Settles on one device address and keeps it. loadMac takes the first usable of four: the stored
 * address, one reported by the web host, one hashed from the Android id, one hashed from a random
 * UUID. Whichever is found is written under the stored key, so the next run normally stops at the
 * first step. Failures of a source or a write are swallowed on the way, which leaves the UUID step
 * to answer.
 */
#include "panel/device_identity.h"

#include "base/kv_store.h"
#include "base/tasks.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUuid>

namespace {
const QString kMacKey = QStringLiteral("device_mac");
const QString kUuidKey = QStringLiteral("device_uuid");

bool looksLikeMac(const QString &text, bool anyCase) {
    static const QRegularExpression lower(QStringLiteral("^[0-9a-f]{2}(:[0-9a-f]{2}){5}$"));
    static const QRegularExpression either(QStringLiteral("^[0-9a-f]{2}(:[0-9a-f]{2}){5}$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return (anyCase ? either : lower).match(text).hasMatch();
}

// A failed write is not reported: the address still serves for this run.
QCoro::Task<> storeQuietly(KvStore &store, QString key, QString value) {
    try {
        co_await store.setText(key, value);
    } catch (...) {
    }
}

// A source that is not set, one that throws and one that has nothing all come back as none, so
// loadMac simply moves on to the next.
QCoro::Task<std::optional<QString>> ask(std::function<QCoro::Task<std::optional<QString>>()> source) {
    if (!source) co_return std::nullopt;
    try {
        std::optional<QString> v = co_await source();
        co_return v;
    } catch (...) {
        co_return std::nullopt;
    }
}
} // namespace

QString DeviceIdentity::macFromKey(const QString &key) {
    QByteArray d = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5).left(6);
    // Clears the two low bits, then sets the second: unicast and locally administered. A first
    // byte of D5 becomes D4, then D6.
    d[0] = char((uchar(d[0]) & 0xFC) | 0x02);
    QStringList groups;
    for (char c : d) groups << QStringLiteral("%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
    return groups.join(u':');
}

bool DeviceIdentity::validPhysicalMac(const QString &text) {
    if (!looksLikeMac(text, false)) return false;
    if ((text.left(2).toInt(nullptr, 16) & 1) != 0) return false;  // a group address
    return text != QLatin1String("00:00:00:00:00:00") && text != QLatin1String("02:00:00:00:00:00");
}

QCoro::Task<QString> DeviceIdentity::loadMac(KvStore &store, DeviceSources sources) {
    const QString stored = store.text(kMacKey).value_or(QString());
    // Any letter case passes here, and the text is returned as stored, without being normalised.
    if (looksLikeMac(stored, true)) co_return stored;

    const std::optional<std::optional<QString>> host = co_await firstOrDeadline(ask(sources.webHostMac), hostMacWaitMs);
    if (host && *host) {
        const QString mac = (*host)->trimmed().toLower();
        if (validPhysicalMac(mac)) {
            co_await storeQuietly(store, kMacKey, mac);
            co_return mac;
        }
    }

    const std::optional<QString> aid = co_await ask(sources.androidId);
    if (aid) {
        const QString id = aid->trimmed();
        if (!id.isEmpty() && id != QLatin1String("9774d56d682e549c")) {
            // Lower-casing makes ids that differ only in case give one address.
            const QString mac = macFromKey(QStringLiteral("aid-") + id.toLower());
            co_await storeQuietly(store, kMacKey, mac);
            co_return mac;
        }
    }

    QString uuid = store.text(kUuidKey).value_or(QString());
    if (uuid.isEmpty()) {
        uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Stored before the address, so if only the address write is lost, the next run hashes the
        // same UUID to the same address.
        co_await storeQuietly(store, kUuidKey, uuid);
    }
    const QString mac = macFromKey(uuid);
    co_await storeQuietly(store, kMacKey, mac);
    co_return mac;
}

nlohmann::ordered_json deviceInfoJson(const PlatformInfo &platform, const QString &lang,
                                      const QString &activePlaylistId) {
    nlohmann::ordered_json info = nlohmann::ordered_json::object();
    info["model"] = platform.model.toStdString();
    info["os_version"] = platform.osVersion.toStdString();
    info["lang"] = lang.toStdString();
    info["active_playlist_id"] = activePlaylistId.toStdString();
    return info;
}
