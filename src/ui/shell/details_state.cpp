/*
 * Holds the life cycle and common data of a details page, with virtual hooks for what a page type
 * adds. start() runs the load once, and dispose() closes the page for good. Between them a page
 * fills its fields in order: credits, then the line order, then the lists, as each step reads the
 * one before.
 */
#include "ui/shell/details_state.h"

#include "base/tasks.h"
#include "ui/kit/content_labels.h"

DetailsState::DetailsState(DetailsEnv env, QString kind, QString id, QString name, QString rating, QObject *parent)
    : QObject(parent), m_env(std::move(env)), m_kind(std::move(kind)), m_id(std::move(id)), m_name(std::move(name)),
      m_rating(std::move(rating)) {}

DetailsState::~DetailsState() = default;

void DetailsState::start() {
    if (m_started) return;
    // Both flags are set before runLoad(), so a load that finishes at once already sees a shown
    // page.
    m_started = true;
    m_shown = true;
    runLoad();
}

QString DetailsState::readName() {
    // The year is split off first, so the version tags are read from the name without it.
    const auto [named, yearText] = splitYear(m_name);
    const auto [tags, base] = versionTags(named);
    m_title = base;
    m_tags.clear();
    for (const QString &t : tags) m_tags << versionLabel(t);
    return yearText;
}

void DetailsState::readFavorite() {
    m_favorite = m_env.prefs && m_env.prefs->isFavorite(m_kind, m_id);
}

void DetailsState::setCredits(const QString &director, const QString &cast) {
    m_cast = creditNames(director, cast);
}

void DetailsState::setLineOrder(bool related, bool versions, bool similar, const QStringList &middle) {
    // With related titles, no versions, some cast, a middle of "episodes" and similar titles, the
    // order is buttons, cast, episodes, similar.
    m_lineOrder = {QStringLiteral("buttons")};
    if (related && versions) m_lineOrder << QStringLiteral("versions");
    if (!m_cast.isEmpty()) m_lineOrder << QStringLiteral("cast");
    m_lineOrder << middle;
    if (related && similar) m_lineOrder << QStringLiteral("similar");
}

void DetailsState::setLists(QStringList versions, QVariantList similar) {
    QVariantList cast;
    for (const CreditName &c : m_cast) cast << QVariantMap{{"name", c.name}, {"director", c.director}};
    // The new value is stored before its signal, so a view that reads back on the signal gets it.
    const auto set = [this](auto &held, auto value, void (DetailsState::*notify)()) {
        if (held == value) return;
        held = std::move(value);
        emit (this->*notify)();
    };
    set(m_versionList, std::move(versions), &DetailsState::versionsChanged);
    set(m_castList, std::move(cast), &DetailsState::castChanged);
    set(m_similarList, std::move(similar), &DetailsState::similarChanged);
}

void DetailsState::toggleFavorite() {
    if (!m_env.prefs) return;
    // The lambda captures nothing: parameters are kept in the coroutine's frame, while captures
    // would die with the temporary lambda. The page may therefore go before the toggle ends, and
    // notify runs only after it.
    runDetached([](AppPrefs *prefs, QString kind, QString id, std::function<void()> notify) -> QCoro::Task<> {
        co_await prefs->toggleFavorite(kind, id);
        if (notify) notify();
    }(m_env.prefs, m_kind, m_id, m_env.notify), QStringLiteral("favorite"));
}

void DetailsState::openCast(int index) {
    if (index < 0 || index >= m_cast.size() || !m_env.openSearch) return;
    m_env.openSearch(m_cast[index].name);
}

VodPreload &DetailsState::preload() {
    // Made on first use; its gate reads m_shown through a guarded pointer, so it stays closed
    // after the page is hidden or destroyed.
    if (!m_pre) {
        QPointer<DetailsState> self(this);
        m_pre = makeDetailsPreload(m_env, [self] { return self && self->m_shown; });
    }
    return *m_pre;
}

void DetailsState::buttonsFocus(bool has) {
    if (has == m_buttonsFocused) return;
    m_buttonsFocused = has;
    if (has) syncPreload();
    else preload().blur();
}

void DetailsState::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    // Cleared before the hooks run, so related-title jobs that end later skip their rebuild. m_pre
    // is then used directly, since preload() would create one just to cancel it.
    m_shown = false;
    disposed();
    if (m_pre) m_pre->cancel();
}
