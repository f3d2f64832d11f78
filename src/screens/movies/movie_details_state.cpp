/*
 * Fills the movie page from the catalogue item, the provider's reply and the preferences. The
 * constructor, a language change and a finished load() all go through rebuild(), which works the
 * fields out again and then emits changed(). Provider details win over the item's own where both
 * exist. Playing and preloading both take their URL from address(), so they aim at the same
 * stream.
 */
#include "screens/movies/movie_details_state.h"

#include "base/app_log.h"
#include "base/tasks.h"
#include "prefs/app_prefs.h"
#include "provider/content_text.h"
#include "provider/related_titles.h"
#include "provider/titles.h"
#include "provider/xtream_client.h"
#include "ui/kit/date_text.h"
#include "ui/kit/details_text.h"
#include "ui/kit/ui_strings.h"

#include <QPointer>

// The base is initialised before m_item, so the item's fields are read while it is still intact;
// the move comes after.
MovieDetailsState::MovieDetailsState(VodItem item, DetailsEnv env, QObject *parent)
    : DetailsState(std::move(env), QStringLiteral("movie"), item.streamId, item.name, item.rating, parent),
      m_item(std::move(item)) {
    connect(&Strings::instance(), &Strings::langChanged, this, &MovieDetailsState::rebuild);
    rebuild();
}

// Called here because virtual calls made from the base destructor no longer reach this class's
// overrides.
MovieDetailsState::~MovieDetailsState() {
    dispose();
}

void MovieDetailsState::runLoad() {
    runDetached(load(), QStringLiteral("movie_details"));
}

QCoro::Task<> MovieDetailsState::load() {
    // The page can be destroyed while the reply is awaited, so members are touched again only
    // after this pointer is checked. The local client pointer keeps the client alive meanwhile.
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
    // Also reached with an empty reply, so a failed request still ends the loading state. It must
    // be cleared before syncPreload(), which returns while loading, and rebuild() must refresh the
    // resume point that the preload starts from.
    m_loading = false;
    rebuild();
    syncPreload();
}

void MovieDetailsState::rebuild() {
    if (m_disposed) return;
    const QString yearText = readName();

    m_resume.reset();
    readFavorite();
    QString duration = minutesText(m_info.minutes);
    if (m_env.prefs) {
        // An entry at position 0 is no resume point, so the page then offers a plain start.
        if (auto entry = m_env.prefs->findHistory(QStringLiteral("movie"), m_item.streamId); entry && entry->posMs >= 1)
            m_resume = entry;
        // A measured length replaces the provider's minutes; 0 means the provider's text stays.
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
    m_plot = m_info.plot;
    setCredits(!m_info.director.isEmpty() ? m_info.director : m_item.director,
               !m_info.cast.isEmpty() ? m_info.cast : m_item.cast);

    const std::shared_ptr<Catalog> catalog = m_env.catalog ? m_env.catalog() : nullptr;
    const bool related = catalog && updateRelated(m_related, m_item, catalog->vod(), catalog->vodCats(), &movieFields);
    setLineOrder(related, !versions().empty(), !similar().empty());
    emit changed();
    publishLists(m_related, &VodItem::icon);
}

QString MovieDetailsState::resumeText() const {
    return m_resume ? DateText::duration(m_resume->posMs) : QString();
}

qreal MovieDetailsState::resumeProgress() const {
    return m_resume && m_resume->durMs > 0 ? m_resume->progress() : -1;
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

void MovieDetailsState::openRelated(int index, bool version) {
    openAt(version ? versions() : similar(), index, m_env.openMovie, version);
}

// Waits for the details because they may change the container extension, and with it the URL; an
// earlier preload could fetch a different address from the one played.
void MovieDetailsState::syncPreload() {
    if (!m_buttonsFocused || m_loading) return;
    const QString url = address();
    if (url.isEmpty()) return;
    preload().focus(url, m_resume ? m_resume->posMs : 0);
}

void MovieDetailsState::disposed() {
    m_related.dispose();
}
