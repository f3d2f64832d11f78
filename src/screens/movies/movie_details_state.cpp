#include "screens/movies/movie_details_state.h"

#include "base/app_log.h"
#include "base/tasks.h"
#include "prefs/app_prefs.h"
#include "provider/content_text.h"
#include "provider/related_titles.h"
#include "provider/titles.h"
#include "provider/xtream_client.h"
#include "ui/kit/content_labels.h"
#include "ui/kit/date_text.h"
#include "ui/kit/details_text.h"
#include "ui/kit/ui_strings.h"

#include <QPointer>
#include <QVariantMap>

MovieDetailsState::MovieDetailsState(VodItem item, DetailsEnv env, QObject *parent)
    : QObject(parent), m_item(std::move(item)), m_env(std::move(env)) {
    connect(&Strings::instance(), &Strings::langChanged, this, &MovieDetailsState::rebuild);
    rebuild();
}

MovieDetailsState::~MovieDetailsState() {
    dispose();
}

void MovieDetailsState::start() {
    if (m_started) return;
    m_started = true;
    m_shown = true;
    runDetached(load(), QStringLiteral("movie_details"));
}

QCoro::Task<> MovieDetailsState::load() {
    QPointer<MovieDetailsState> self(this);
    const std::shared_ptr<const XtreamClient> client = m_env.client ? m_env.client() : nullptr;
    Json reply;
    if (client) {
        try {
            reply = co_await client->vodInfo(m_item.streamId);
        } catch (...) {
            // Nothing is reported: the page keeps what the catalogue gives.
            reply = Json();
        }
    }
    if (!self || !self->m_shown) co_return;
    m_info = MovieInfo::fromJson(reply);
    m_loading = false;
    rebuild();
    syncPreload();
}

void MovieDetailsState::rebuild() {
    if (m_disposed) return;
    const auto [named, yearText] = splitYear(m_item.name);
    const auto [tags, base] = versionTags(named);
    m_title = base;
    m_tags.clear();
    for (const QString &t : tags) m_tags << versionLabel(t);

    m_resume.reset();
    m_favorite = false;
    QString duration = minutesText(m_info.minutes);
    if (m_env.prefs) {
        if (auto entry = m_env.prefs->findHistory(QStringLiteral("movie"), m_item.streamId); entry && entry->posMs >= 1)
            m_resume = entry;
        m_favorite = m_env.prefs->isFavorite(QStringLiteral("movie"), m_item.streamId);
        if (const qint64 measured = m_env.prefs->realDurationMs(m_item.streamId); measured >= 1)
            duration = formatMeasured(measured);
    }
    QStringList kicker{::tr(QStringLiteral("movie"))};
    if (!duration.isEmpty()) kicker << duration;
    m_kicker = kicker.join(QStringLiteral(" · "));

    m_metaTexts.clear();
    const QString year = !yearText.isEmpty() ? yearText : m_info.year;
    for (const QString &t : {year, m_info.genres})
        if (!t.isEmpty()) m_metaTexts << t;

    m_backdrop = !m_info.backdrop.isEmpty() ? m_info.backdrop : m_item.icon;
    const QString director = !m_info.director.isEmpty() ? m_info.director : m_item.director;
    const QString cast = !m_info.cast.isEmpty() ? m_info.cast : m_item.cast;
    m_cast = creditNames(director, cast);

    const std::shared_ptr<Catalog> catalog = m_env.catalog ? m_env.catalog() : nullptr;
    if (catalog && catalog->vod() && catalog->vodCats() && m_env.prefs) {
        QPointer<MovieDetailsState> self(this);
        m_related.update(m_item, catalog->vod(), catalog->vodCats(), &movieFields,
                         m_env.prefs->catalogOrder(QStringLiteral("movie")),
                         m_env.prefs->hiddenCategories(QStringLiteral("movie")), [self] {
                             if (self && self->m_shown) self->rebuild();
                         });
    }
    const bool related = catalog && catalog->vod() && catalog->vodCats();

    m_lineOrder = {QStringLiteral("buttons")};
    if (related && !versions().empty()) m_lineOrder << QStringLiteral("versions");
    if (!m_cast.isEmpty()) m_lineOrder << QStringLiteral("cast");
    if (related && !similar().empty()) m_lineOrder << QStringLiteral("similar");
    emit changed();
    publishLists();
}

void MovieDetailsState::publishLists() {
    const auto set = [this](auto &held, auto value, void (MovieDetailsState::*notify)()) {
        if (held == value) return;
        held = std::move(value);
        emit (this->*notify)();
    };
    set(m_versionList, buildVersions(), &MovieDetailsState::versionsChanged);
    set(m_castList, buildCast(), &MovieDetailsState::castChanged);
    set(m_similarList, buildSimilar(), &MovieDetailsState::similarChanged);
}

QString MovieDetailsState::resumeText() const {
    return m_resume ? DateText::duration(m_resume->posMs) : QString();
}

qreal MovieDetailsState::resumeProgress() const {
    return m_resume && m_resume->durMs > 0 ? m_resume->progress() : -1;
}

QStringList MovieDetailsState::buildVersions() const {
    QStringList out;
    if (!m_lineOrder.contains(QStringLiteral("versions"))) return out;
    for (const VodItem &v : versions()) out << versionText(v.name);
    return out;
}

QVariantList MovieDetailsState::buildCast() const {
    QVariantList out;
    for (const CreditName &c : m_cast) out << QVariantMap{{"name", c.name}, {"director", c.director}};
    return out;
}

QVariantList MovieDetailsState::buildSimilar() const {
    QVariantList out;
    if (!m_lineOrder.contains(QStringLiteral("similar"))) return out;
    for (const VodItem &v : similar())
        out << QVariantMap{{"image", v.icon}, {"name", splitYear(v.name).first}, {"rating", v.rating}};
    return out;
}

QString MovieDetailsState::address() const {
    const std::shared_ptr<const XtreamClient> client = m_env.client ? m_env.client() : nullptr;
    if (!client) return {};
    const QString ext = !m_info.containerExt.isEmpty() ? m_info.containerExt : m_item.containerExt;
    return client->movieUrl(m_item.streamId, ext);
}

std::optional<PlayRequest> MovieDetailsState::request(qint64 startMs) const {
    const QString url = address();
    if (url.isEmpty()) return std::nullopt;
    const auto [title, year] = splitYear(m_item.name);
    return PlayRequest(QStringLiteral("movie"), m_item.streamId, title, url, year, m_item.icon, startMs, QString(),
                       false, {});
}

void MovieDetailsState::playPrimary() {
    play(m_resume ? m_resume->posMs : 0);
}

void MovieDetailsState::play(qint64 startMs) {
    if (auto r = request(startMs); r && m_env.openPlayer) m_env.openPlayer(std::move(*r));
}

void MovieDetailsState::toggleFavorite() {
    if (!m_env.prefs) return;
    AppPrefs *prefs = m_env.prefs;
    const auto notify = m_env.notify;
    const QString id = m_item.streamId;
    runDetached([](AppPrefs *prefs, QString id, std::function<void()> notify) -> QCoro::Task<> {
        co_await prefs->toggleFavorite(QStringLiteral("movie"), id);
        if (notify) notify();
    }(prefs, id, notify), QStringLiteral("favorite"));
}

void MovieDetailsState::openVersion(int index) {
    const auto &v = versions();
    if (index < 0 || index >= int(v.size()) || !m_env.openMovie) return;
    m_env.openMovie(v[size_t(index)], true);
}

void MovieDetailsState::openSimilar(int index) {
    const auto &s = similar();
    if (index < 0 || index >= int(s.size()) || !m_env.openMovie) return;
    m_env.openMovie(s[size_t(index)], false);
}

void MovieDetailsState::openCast(int index) {
    if (index < 0 || index >= m_cast.size() || !m_env.openSearch) return;
    m_env.openSearch(m_cast[index].name);
}

VodPreload &MovieDetailsState::preload() {
    if (!m_pre) {
        QPointer<MovieDetailsState> self(this);
        m_pre = makeDetailsPreload(m_env, [self] { return self && self->m_shown; });
    }
    return *m_pre;
}

void MovieDetailsState::buttonsFocus(bool has) {
    if (has == m_buttonsFocused) return;
    m_buttonsFocused = has;
    if (has) syncPreload();
    else preload().blur();
}

void MovieDetailsState::syncPreload() {
    if (!m_buttonsFocused || m_loading) return;
    const QString url = address();
    if (url.isEmpty()) return;
    preload().focus(url, m_resume ? m_resume->posMs : 0);
}

void MovieDetailsState::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    m_shown = false;
    m_related.dispose();
    if (m_pre) m_pre->cancel();
}
