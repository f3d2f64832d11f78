/*
 * Builds the addresses a live stream may be served under and puts them in the order they are
 * tried. A table of forms gives each one its kind, path prefix and extension; the stream format
 * filters that table, and the kind remembered for the account's server moves to the front. One
 * stream and a whole list of variants both go through the same preparation, so they agree on the
 * order. The memory goes to and from JSON together with its format, and reads back empty when that
 * format no longer matches.
 */
#include "live/live_url.h"

#include "base/http.h"
#include "base/json_guard.h"

#include <QStringBuilder>
#include <QUrl>

#include <array>

namespace {

// The kind is also the text stored in the memory, so renaming one makes fromJson() drop the
// entries saved under the old name.
struct Form {
    const char *kind;
    const char *prefix;
    const char *ext;
    bool hls;
};

// Order matters: it is the order candidates are built in.
constexpr std::array<Form, 6> kForms{{
    {"live_m3u8", "/live", ".m3u8", true},
    {"root_m3u8", "", ".m3u8", true},
    {"live_ts", "/live", ".ts", false},
    {"root_ts", "", ".ts", false},
    {"live_none", "/live", "", false},
    {"root_none", "", "", false},
}};

// The match is exact, letter case included, and an empty or unknown kind gives null. The pointer
// leads into the constant table, so it stays valid for the whole run.
const Form *formOf(const QString &kind) {
    for (const Form &f : kForms)
        if (kind == QLatin1String(f.kind)) return &f;
    return nullptr;
}

QString withoutTrailingSlashes(QString s) {
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

// The list's own server is the key even while another route is in use, so what was learned
// survives a change of route.
QString rememberedFor(const LiveUrlMemory &memory, const LiveUrlAccount &account) {
    return memory.remembered(account.listServer.isEmpty() ? account.server : account.listServer);
}

} // namespace

QString StreamFormatX::name(StreamFormat format) {
    switch (format) {
    case StreamFormat::Hls: return QStringLiteral("hls");
    case StreamFormat::Ts: return QStringLiteral("ts");
    case StreamFormat::Auto: break;
    }
    return QStringLiteral("auto");
}

StreamFormat StreamFormatX::parse(const QString &stored) {
    if (stored.compare(QLatin1String("hls"), Qt::CaseInsensitive) == 0) return StreamFormat::Hls;
    if (stored.compare(QLatin1String("ts"), Qt::CaseInsensitive) == 0) return StreamFormat::Ts;
    return StreamFormat::Auto;
}

// Auto keeps the whole table. Hls leaves live_m3u8 and root_m3u8; Ts leaves live_ts, root_ts and
// also the two forms without an extension, because their hls flag is false.
QStringList StreamFormatX::allowedKinds(StreamFormat format) {
    QStringList out;
    for (const Form &f : kForms) {
        if (format == StreamFormat::Hls && !f.hls) continue;
        if (format == StreamFormat::Ts && f.hls) continue;
        out.append(QLatin1String(f.kind));
    }
    return out;
}

QString LiveCandidate::forLog() const {
    return kind + QLatin1Char(' ') + hostForLog(QUrl(url));
}

QString LiveUrlMemory::remembered(const QString &server) const {
    const QString key = LiveUrl::serverKey(server);
    for (const auto &[k, v] : servers)
        if (k == key) return v;
    // Empty text is not a kind, so prepare() reads it as nothing remembered.
    return {};
}

bool LiveUrlMemory::remember(const QString &server, const QString &kind) {
    if (!LiveUrl::isKind(kind)) return false;
    // An unchanged kind reports false, which spares the caller a save.
    if (remembered(server) == kind) return false;
    const QString key = LiveUrl::serverKey(server);
    for (auto &[k, v] : servers) {
        if (k == key) {
            v = kind;
            return true;
        }
    }
    servers.emplace_back(key, kind);
    return true;
}

nlohmann::ordered_json LiveUrlMemory::toJson() const {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    for (const auto &[k, v] : servers) map[k.toStdString()] = v.toStdString();
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["pref"] = StreamFormatX::name(format).toStdString();
    out["servers"] = std::move(map);
    return out;
}

QString LiveUrlMemory::toJsonText() const {
    return QString::fromStdString(toJson().dump());
}

LiveUrlMemory LiveUrlMemory::fromJson(const nlohmann::ordered_json &value, StreamFormat current) {
    LiveUrlMemory memory;
    memory.format = current;
    if (!value.is_object()) return memory;
    const auto pref = value.find("pref");
    if (pref == value.end() || !pref->is_string()) return memory;
    // Kinds learned under one format are not carried into another: a memory saved as "hls" reads
    // as empty once the current format is "ts".
    if (QString::fromStdString(pref->get<std::string>()) != StreamFormatX::name(current)) return memory;
    const auto servers = value.find("servers");
    if (servers == value.end() || !servers->is_object()) return memory;
    for (auto it = servers->begin(); it != servers->end(); ++it) {
        if (!it.value().is_string()) continue;
        const QString kind = QString::fromStdString(it.value().get<std::string>());
        if (!LiveUrl::isKind(kind)) continue;
        memory.servers.emplace_back(QString::fromStdString(it.key()), kind);
    }
    return memory;
}

LiveUrlMemory LiveUrlMemory::fromJsonText(const QString &text, StreamFormat current) {
    // The null pointer becomes a JSON null, which is not an object and so yields an empty memory
    // with the current format.
    if (text.isEmpty()) return fromJson(nullptr, current);
    const auto value = parseGuardedJson(text.toStdString());
    return fromJson(value.is_discarded() ? nlohmann::ordered_json() : value, current);
}

bool LiveUrl::isKind(const QString &kind) { return formOf(kind) != nullptr; }

// Lower case and no trailing slashes, so "Host/" and "host" share one entry.
QString LiveUrl::serverKey(const QString &server) { return withoutTrailingSlashes(server.toLower()); }

namespace {

// The forms to build for one tune, in order, and the base address they start with.
struct Prepared {
    QList<const Form *> forms;
    QString base;
};

// With Auto and live_ts remembered the order is live_ts, live_m3u8, root_m3u8, root_ts, live_none,
// root_none.
Prepared prepare(const LiveUrlMemory &memory, const LiveUrlAccount &account) {
    Prepared p;
    const QStringList allowed = StreamFormatX::allowedKinds(memory.format);
    QString remembered = rememberedFor(memory, account);
    // A remembered kind that the current format excludes must not lead the list.
    if (!allowed.contains(remembered)) remembered.clear();
    if (!remembered.isEmpty()) p.forms.append(formOf(remembered));
    for (const QString &k : allowed)
        if (k != remembered) p.forms.append(formOf(k));
    // Each address continues with a slash of its own, so the base must not end in one.
    p.base = withoutTrailingSlashes(account.server);
    return p;
}

LiveCandidate candidateOf(const Prepared &p, const Form *f, const QString &streamId, const LiveUrlAccount &account) {
    // Credentials go in as they are: providers expect them unescaped.
    QString url = p.base % QLatin1String(f->prefix) % QLatin1Char('/') % account.username % QLatin1Char('/') %
                  account.password % QLatin1Char('/') % streamId % QLatin1String(f->ext);
    return LiveCandidate{QLatin1String(f->kind), std::move(url), f->hls};
}

} // namespace

QList<LiveCandidate> LiveUrl::candidates(const LiveUrlMemory &memory, const QString &streamId,
                                         const LiveUrlAccount &account) {
    const Prepared p = prepare(memory, account);
    QList<LiveCandidate> out;
    out.reserve(p.forms.size());
    for (const Form *f : p.forms) out.append(candidateOf(p, f, streamId, account));
    return out;
}

QList<LivePlanEntry> LiveUrl::plan(const LiveUrlMemory &memory, const QStringList &streamIds,
                                   const LiveUrlAccount &account) {
    QList<LivePlanEntry> out;
    if (streamIds.isEmpty()) return out;
    const Prepared p = prepare(memory, account);
    // Every stream's candidates start with the same form (the remembered one when it is
    // allowed, else the first allowed), so that form is the wanted one.
    out.reserve(streamIds.size() * p.forms.size());
    // For streams A and B under Auto this gives 12 entries: the first form of A and of B, then the
    // other five of A, then the other five of B. Taking the first form is valid because every
    // format allows at least two.
    for (qsizetype i = 0; i < streamIds.size(); ++i)
        out.append(LivePlanEntry{candidateOf(p, p.forms.first(), streamIds[i], account), int(i)});
    for (qsizetype i = 0; i < streamIds.size(); ++i)
        for (qsizetype k = 1; k < p.forms.size(); ++k)
            out.append(LivePlanEntry{candidateOf(p, p.forms[k], streamIds[i], account), int(i)});
    return out;
}
