/*
 * Turns the panel's JSON replies into typed values and picks the playlist to use. Parsing is
 * tolerant: a missing or mistyped optional field falls back to a default, while an entry lacking
 * its essentials is dropped without failing the whole reply. PanelData::fromJson gathers lists,
 * login options and messages through their own fromJson, and decide then works on that result
 * alone. errorCode extracts the code that removeErrKey and loginErrKey map to text keys. The
 * toJson forms use member names that the matching fromJson reads back.
 */
#include "panel/panel_reply.h"

#include "live/epg.h"
#include "live/live_build.h"
#include "panel/panel_settings.h"
#include "base/reply_fields.h"

#include <QSet>

using nlohmann::ordered_json;

namespace {
// Has static lifetime so that member can return a reference to it for an absent key.
const ordered_json kNull;

// The result refers into `obj`, so `obj` must outlive it. Absent and explicit null look the same
// to callers.
const ordered_json &member(const ordered_json &obj, const char *key) {
    const ordered_json *m = jsonMember(obj, key);
    return m ? *m : kNull;
}

// The member when it is a text; none otherwise.
std::optional<QString> textOf(const ordered_json &obj, const char *key) {
    const ordered_json &v = member(obj, key);
    if (!v.is_string()) return std::nullopt;
    return QString::fromStdString(v.get<std::string>());
}

// Strict: the number 1 or the text "true" counts as false.
bool isTrue(const ordered_json &obj, const char *key) {
    const ordered_json &v = member(obj, key);
    return v.is_boolean() && v.get<bool>();
}

// CR LF and lone CR to LF, at most one empty line in a row, at most ten lines.
QString normalisedLines(QString text) {
    // Pairs go first; otherwise the next step would turn one CR LF into two line ends. The
    // collapsing loop repeats because one pass is not enough: five line ends in a row become four,
    // then three, then two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    while (text.contains(QStringLiteral("\n\n\n"))) text.replace(QStringLiteral("\n\n\n"), QStringLiteral("\n\n"));
    QStringList lines = text.split(u'\n');
    if (lines.size() > 10) text = lines.mid(0, 10).join(u'\n');
    return text;
}

QString titleText(const ordered_json &obj, const char *key) { return textOf(obj, key).value_or(QString()).left(60); }

// The 400-character cut comes after normalising, so collapsed line ends do not use up the limit.
QString bodyText(const ordered_json &obj, const char *key) {
    const auto t = textOf(obj, key);
    return t ? normalisedLines(*t).left(400) : QString();
}

// Collects at most 30 distinct channel names in the order given. Skipped items do not count
// towards the 30.
QStringList homeLive(const ordered_json &value) {
    QStringList out;
    if (!value.is_array()) return out;
    QSet<QString> seen;
    for (const ordered_json &item : value) {
        if (out.size() >= 30) break;
        if (item.is_null()) continue;
        QString name = jsonTextForm(item).simplified();
        // Trimmed again because the cut can fall just after a blank.
        if (name.size() > 60) name = name.left(60).trimmed();
        if (name.isEmpty()) continue;
        // Compares without regard to case and keeps the first spelling: "News  One" followed by
        // "NEWS ONE" gives just "News One". As this follows the cut, long names that agree in
        // their first 60 characters also count as one.
        const QString upper = name.toUpper();
        if (seen.contains(upper)) continue;
        seen.insert(upper);
        out << name;
    }
    return out;
}
} // namespace

// Only a non-blank `url` is required. `id` and `name` may end up empty.
std::optional<PanelList> PanelList::fromJson(const ordered_json &value) {
    if (!value.is_object()) return std::nullopt;
    const auto url = textOf(value, "url");
    if (!url || url->trimmed().isEmpty()) return std::nullopt;
    PanelList list;
    list.id = jsonTextForm(member(value, "id"));
    list.url = url->trimmed();
    const ordered_json &pn = member(value, "playlist_name");
    // Falls back to `name` only when `playlist_name` is absent or null; an empty text there is
    // kept as the name.
    const ordered_json &name = pn.is_null() ? member(value, "name") : pn;
    if (name.is_string()) list.name = QString::fromStdString(name.get<std::string>()).trimmed();
    return list;
}

ordered_json PanelList::toJson() const {
    return ordered_json{{"id", id.toStdString()}, {"url", url.toStdString()}, {"name", name.toStdString()}};
}

// Needs an id and at least a title or a body. The English texts alone do not suffice, since
// titleFor and bodyFor fall back to the main ones.
std::optional<PanelMessage> PanelMessage::fromJson(const ordered_json &value) {
    if (!value.is_object()) return std::nullopt;
    PanelMessage m;
    const ordered_json &id = member(value, "id");
    m.id = jsonTextForm(id);
    if (id.is_null() || m.id.isEmpty()) return std::nullopt;
    m.title = titleText(value, "title");
    m.body = bodyText(value, "body");
    if (m.title.isEmpty() && m.body.isEmpty()) return std::nullopt;
    m.warning = textOf(value, "level") == QStringLiteral("warning");
    m.once = textOf(value, "frequency") == QStringLiteral("once");
    if (const auto until = textOf(value, "until")) {
        // Read as guide times are: basic and extended forms, a blank before the zone.
        std::optional<QDateTime> t = parseGuideTime(until->trimmed());
        if (!t) {
            const QDateTime iso = QDateTime::fromString(*until, Qt::ISODateWithMs);
            if (iso.isValid()) t = iso;
        }
        // An unreadable time leaves `until` at its default and the message is still kept.
        if (t) m.until = *t;
    }
    m.titleEn = titleText(value, "title_en");
    m.bodyEn = bodyText(value, "body_en");
    return m;
}

// Only the exact code "en" selects the English text. Title and body fall back separately, so a
// message may show one in each language.
QString PanelMessage::titleFor(const QString &lang) const {
    return lang == QLatin1String("en") && !titleEn.isEmpty() ? titleEn : title;
}

QString PanelMessage::bodyFor(const QString &lang) const {
    return lang == QLatin1String("en") && !bodyEn.isEmpty() ? bodyEn : body;
}

LoginOptions LoginOptions::fromJson(const ordered_json &value) {
    LoginOptions o;
    if (!value.is_object()) return o;
    o.partner = isTrue(value, "partner");
    // Keeps at least one of `mac` and `partner` on: {} gives mac, {"partner": true} gives partner
    // alone. `partner` must therefore be read first.
    o.mac = isTrue(value, "mac") || !o.partner;
    o.demo = isTrue(value, "demo");
    return o;
}

QString LoginOptions::toString() const {
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("LoginOptions(mac: %1, partner: %2, demo: %3)").arg(b(mac), b(partner), b(demo));
}

// Accepts any JSON value; one that is not an object is read as an empty object. The order matters,
// as later fields use earlier ones: the partner name needs the login source, and the demo address
// needs the lists.
PanelData PanelData::fromJson(const ordered_json &data) {
    PanelData d;
    const ordered_json empty = ordered_json::object();
    // `empty` is a named local because the references taken below point into whichever object is
    // chosen.
    const ordered_json &obj = data.is_object() ? data : empty;

    d.deviceKey = jsonTextForm(member(obj, "device_key"));
    const ordered_json &own = member(obj, "has_own_playlist");
    // Accepts true, a number equal to 1 and the text "1". Other forms, such as the text "true",
    // count as no.
    d.hasOwnPlaylist = (own.is_boolean() && own.get<bool>()) || (own.is_number() && own.get<double>() == 1.0) ||
                       (own.is_string() && own.get<std::string>() == "1");
    const ordered_json &urls = member(obj, "urls");
    if (urls.is_array())
        for (const ordered_json &item : urls)
            if (auto list = PanelList::fromJson(item)) d.lists << *list;
    d.loginOptions = LoginOptions::fromJson(member(obj, "login_options"));
    d.activationUrl = textOf(obj, "activation_url").value_or(QString()).trimmed();
    if (d.activationUrl.isEmpty()) d.activationUrl = panelWebSite();
    const QString source = textOf(obj, "login_source").value_or(QString());
    // A missing or unknown source counts as Mac.
    d.loginSource = source == QLatin1String("partner") ? LoginSource::Partner
                    : source == QLatin1String("demo")  ? LoginSource::Demo
                                                       : LoginSource::Mac;
    if (d.loginSource == LoginSource::Partner) d.partnerName = textOf(obj, "partner_name").value_or(QString()).trimmed();
    d.qualityTags = LiveGroups::parseTags(member(obj, "quality_tags"));
    d.demoUrl = textOf(obj, "demo_url").value_or(QString()).trimmed();
    // Without a playlist of its own, the device gets the first list's address as demo address,
    // unless the panel named one.
    if (d.demoUrl.isEmpty() && !d.hasOwnPlaylist && !d.lists.isEmpty()) d.demoUrl = d.lists.first().url;
    const ordered_json &messages = member(obj, "messages");
    if (messages.is_array())
        for (const ordered_json &item : messages) {
            // Counts messages kept, so unreadable ones do not use up the three places.
            if (d.messages.size() >= 3) break;
            if (auto m = PanelMessage::fromJson(item)) d.messages << *m;
        }
    d.homeLiveChannels = homeLive(member(obj, "home_live_channels"));
    return d;
}

// With lists "7" and "9" and stored id "9", the second is chosen. If the stored id is empty or no
// longer listed, or the source is Partner, the first one is.
PanelDecision PanelData::decide(const QString &storedPlaylistId) const {
    if (!hasOwnPlaylist) return {PanelOutcome::Pending, std::nullopt};
    if (lists.isEmpty()) return {PanelOutcome::NoList, std::nullopt};
    if (loginSource != LoginSource::Partner && !storedPlaylistId.isEmpty())
        for (const PanelList &l : lists)
            if (l.id == storedPlaylistId) return {PanelOutcome::Approved, l};
    return {PanelOutcome::Approved, lists.first()};
}

// None means the body is not an error reply. An error without a usable code gives "generic", which
// both key functions map to their general message.
std::optional<QString> PanelData::errorCode(const ordered_json &body) {
    if (!body.is_object() || textOf(body, "status") != QStringLiteral("error")) return std::nullopt;
    const QString code = textOf(body, "code").value_or(QString());
    return code.isEmpty() ? QStringLiteral("generic") : code;
}

QString PanelData::removeErrKey(const QString &code) {
    if (code == QLatin1String("invalid_device_key")) return QStringLiteral("remove_err_device");
    if (code == QLatin1String("too_many_attempts")) return QStringLiteral("remove_err_many");
    if (code == QLatin1String("partner_list")) return QStringLiteral("fl_remove_err_partner");
    return QStringLiteral("remove_err");
}

// Only listed codes are appended to the prefix, so an unfamiliar code cannot produce a text key
// nobody defined.
QString PanelData::loginErrKey(const QString &code) {
    static const QStringList known = {"partner_not_found",  "invalid_credentials", "line_expired",
                                      "partner_unreachable", "too_many_attempts",   "device_blocked",
                                      "login_disabled"};
    return known.contains(code) ? QStringLiteral("login_err_") + code : QStringLiteral("login_err_generic");
}

std::optional<TmdbPick> TmdbPick::fromJson(const ordered_json &value) {
    if (!value.is_object()) return std::nullopt;
    TmdbPick p;
    const ordered_json &id = member(value, "id");
    if (id.is_number_integer()) {
        // Too large for a signed 64-bit id: 0 marks it as unusable, as it does for unreadable
        // text, and the check below drops the pick.
        p.id = id.is_number_unsigned() && id.get<quint64>() > quint64(std::numeric_limits<qint64>::max())
                   ? 0
                   : id.get<qint64>();
    } else if (id.is_string()) {
        p.id = parseIntText(QString::fromStdString(id.get<std::string>())).value_or(0);
    }
    p.title = textOf(value, "title").value_or(QString()).trimmed();
    if (p.id <= 0 || p.title.isEmpty()) return std::nullopt;
    p.originalTitle = textOf(value, "original_title").value_or(QString()).trimmed();
    const auto year = parseIntText(jsonTextForm(member(value, "year")));
    // An unreadable or out-of-range year becomes 0 without costing the pick.
    p.year = year && *year >= std::numeric_limits<int>::min() && *year <= std::numeric_limits<int>::max() ? int(*year) : 0;
    return p;
}

ordered_json TmdbPick::toJson() const {
    return ordered_json{{"id", id},
                        {"title", title.toStdString()},
                        {"original_title", originalTitle.toStdString()},
                        {"year", year}};
}

TmdbFeatured TmdbFeatured::fromJson(const ordered_json &value) {
    TmdbFeatured f;
    if (!value.is_object()) return f;
    // Reads one list on its own, so a missing or malformed one stays empty without affecting the
    // other.
    auto read = [&](const char *key, QList<TmdbPick> &into) {
        const ordered_json &list = member(value, key);
        if (!list.is_array()) return;
        for (const ordered_json &item : list)
            if (auto p = TmdbPick::fromJson(item)) into << *p;
    };
    read("movies", f.movies);
    read("series", f.series);
    return f;
}

ordered_json TmdbFeatured::toJson() const {
    // Created as arrays so that an empty list is written as [] and not as null.
    ordered_json m = ordered_json::array(), s = ordered_json::array();
    for (const auto &p : movies) m.push_back(p.toJson());
    for (const auto &p : series) s.push_back(p.toJson());
    return ordered_json{{"movies", m}, {"series", s}};
}
