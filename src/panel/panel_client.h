#pragma once
// The one client of the reseller panel: POSTs JSON bodies carrying the device's
// identity over a fixed list of bases, sealed (version 2) first, plain where a
// base does not know version 2. Never throws for network reasons.

#include "base/tasks.h"
#include "panel/panel_envelope.h"
#include "panel/panel_response.h"
#include "panel/panel_settings.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QSslConfiguration>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

struct HttpResponse;

// What every request says about the device.
class PanelIdentity {
public:
    virtual ~PanelIdentity() = default;
    virtual QString macAddress() const = 0;
    virtual QString appType() const = 0;
    // None when it cannot be built; the request then goes without it.
    virtual std::optional<nlohmann::ordered_json> deviceInfo() const = 0;
};

// Not an aggregate on purpose: GCC 12 destroys aggregate temporaries twice when
// they are arguments inside a coroutine (a default `= {}` or `PanelPostOptions{}`).
struct PanelPostOptions {
    PanelPostOptions() = default;
    PanelPostOptions(const PanelPostOptions &) = default;
    PanelPostOptions(PanelPostOptions &&) = default;
    PanelPostOptions &operator=(const PanelPostOptions &) = default;
    PanelPostOptions &operator=(PanelPostOptions &&) = default;

    nlohmann::ordered_json extra = nlohmann::ordered_json::object();  // added to the identity fields
    qint64 timeoutMs = 15000;     // one HTTP exchange, per base
    bool single = false;          // only the first candidate base
    std::optional<int> pin;       // this base alone (ignored when out of range)
    bool requireHttps = false;    // skip bases that are not https
    bool answer4xx = false;       // a readable 4xx reply is an answer
    bool stop5xx = false;         // a 5xx reply ends the call as failed
    bool v2only = false;          // never plain; 404 means not found
    // The caller's bound: once stopped, no base is tried any more, the exchange
    // under way is cut off, and nothing learnt from it is kept.
    StopToken stop;
};

class PanelClient : public QObject {
    Q_OBJECT
public:
    // No panel answer comes near this; a longer one is cut off and counts as none.
    static constexpr qint64 kMaxReplyBytes = 8LL * 1024 * 1024;

    PanelClient(QStringList bases, std::unique_ptr<PanelEnvelope> envelope, std::shared_ptr<PanelIdentity> identity,
                QObject *parent = nullptr);
    ~PanelClient() override;

    // Tests point https bases at a loopback panel whose certificate only this trusts.
    void setSslConfiguration(const QSslConfiguration &config) { m_ssl = config; }

    QCoro::Task<PanelResponse> post(QString path, PanelPostOptions options = {});

    const QStringList &bases() const { return m_bases; }
    std::optional<int> lastGoodBase() const { return m_lastGood; }
    bool isPlainOnly(const QString &base) const { return m_plainOnly.contains(base); }
    PanelEnvelope &envelope() { return *m_envelope; }

    // The request body for a call: identity fields, then `extra`, then device_info.
    nlohmann::ordered_json requestBody(const nlohmann::ordered_json &extra) const;

private:
    // No value: the base gave no answer and the next one is tried.
    QCoro::Task<std::optional<PanelResponse>> tryBase(int index, QString path, nlohmann::ordered_json body,
                                                      PanelPostOptions options);
    QCoro::Task<std::optional<PanelResponse>> sendV1(QString base, QString path, nlohmann::ordered_json body,
                                                     PanelPostOptions options);
    QCoro::Task<HttpResponse> postJson(QString url, nlohmann::ordered_json object, PanelPostOptions options);

    QStringList m_bases;
    std::unique_ptr<PanelEnvelope> m_envelope;
    std::shared_ptr<PanelIdentity> m_identity;
    // Shared with calls under way, so a client destroyed mid-call leaves no reply dangling.
    std::shared_ptr<QNetworkAccessManager> m_nam;
    QSet<QString> m_plainOnly;
    std::optional<int> m_lastGood;
    std::optional<QSslConfiguration> m_ssl;
};

// The reply's text in the character set its Content-Type names; none when the
// bytes are not valid in a strictly decoded set (UTF-8, US-ASCII).
std::optional<QString> decodePanelText(const QByteArray &body, const QByteArray &contentType);
