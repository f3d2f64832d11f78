/*
 * Lists the watch history and recent live channels of the open list, and removes one or all of
 * them after a question. rebuild reads the preferences again, fills the rows and keeps two maps
 * from row key to entry and title, which removeRow uses to find what was chosen. Removal is a
 * coroutine that marks the panel busy, asks, writes and notifies the session. Since panel and
 * session can both go away while it waits, it checks each again before using it.
 */
#include "screens/settings/history_panel_state.h"

#include "base/tasks.h"
#include "session/app_session.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_strings.h"

#include <QPointer>

HistoryPanelState::HistoryPanelState(QObject *parent) : SessionView(parent), m_rows(this) {}

// Running removals hold their own share of this flag, so they can still read it after the panel is
// destroyed.
HistoryPanelState::~HistoryPanelState() { *m_alive = false; }

void HistoryPanelState::setFilter(const QString &filter) {
    if (m_filter == filter) return;
    m_filter = filter;
    rebuild();
}

void HistoryPanelState::rebuild() {
    QList<KeyedList::Row> rows;
    m_entryByKey.clear();
    m_titleByKey.clear();
    m_hasAny = false;
    if (AppSession *s = session()) {
        const QList<WatchEntry> history = s->prefs().history();
        const QStringList recents = s->prefs().recentsLive();
        // Taken before the filter is applied, so clearing stays possible while the chosen filter
        // shows no rows.
        m_hasAny = !history.isEmpty() || !recents.isEmpty();
        const bool all = m_filter == u"all";
        for (const WatchEntry &e : history) {
            const bool movie = e.kind == u"movie";
            if (!all && !(m_filter == u"movies" && movie) && !(m_filter == u"series" && e.kind == u"episode"))
                continue;
            const QString title = e.title.isEmpty() ? e.id : e.title;
            QStringList parts{::tr(movie ? QStringLiteral("fl_history_movies") : QStringLiteral("fl_history_series"))};
            if (!e.subtitle.isEmpty()) parts << e.subtitle;
            const QString key = e.kind + u':' + e.id;
            // Row keys must be unique, so of two entries with the same kind and id the first one
            // in the history is kept.
            if (m_entryByKey.contains(key)) continue;
            m_entryByKey.insert(key, e);
            m_titleByKey.insert(key, title);
            rows.append({key, {{"title", title}, {"subtitle", parts.join(QStringLiteral(" · "))}}});
        }
        if (all || m_filter == u"live") {
            // The live build is asked for only when there are channels to name. A channel it
            // doesn't hold, or a missing build, still gets a row, titled by its id.
            const LiveBuildPtr build = recents.isEmpty() ? nullptr : s->liveBuild();
            for (const QString &id : recents) {
                const QString key = QStringLiteral("live:") + id;
                if (m_titleByKey.contains(key)) continue;
                const LiveGroupPtr group = build ? build->byStreamId.value(id) : nullptr;
                const QString title = group ? group->name
                                            : ::tr(QStringLiteral("fl_history_channel"), {{QStringLiteral("id"), id}});
                m_titleByKey.insert(key, title);
                rows.append({key, {{"title", title}, {"subtitle", ::tr(QStringLiteral("fl_history_live"))}}});
            }
        }
    }
    m_rows.setRows(std::move(rows));
    emit changed();
}

void HistoryPanelState::removeRow(const QString &key) {
    // A key whose row has meanwhile gone is ignored.
    const auto title = m_titleByKey.constFind(key);
    if (title == m_titleByKey.constEnd()) return;
    if (key.startsWith(u"live:")) {
        // Cuts off the five characters of the prefix, so "live:7" gives channel "7". The title is
        // passed by value because remove rebuilds, which clears both maps, before the question is
        // asked.
        runDetached(remove(key.mid(5), std::nullopt, *title), QStringLiteral("history remove"));
        return;
    }
    runDetached(remove(std::nullopt, m_entryByKey.value(key), *title), QStringLiteral("history remove"));
}

void HistoryPanelState::clearAll() {
    if (!canClear()) return;
    runDetached(remove(std::nullopt, std::nullopt, QString()), QStringLiteral("history clear"));
}

QCoro::Task<> HistoryPanelState::remove(std::optional<QString> channel, std::optional<WatchEntry> entry,
                                        QString title) {
    // The flag is set before the first wait, so a second removal started while a question is open
    // ends here.
    if (m_busy) co_return;
    QPointer<AppSession> s = session();
    if (!s) co_return;
    auto alive = m_alive;
    const QString listKey = s->prefs().listKey();
    const bool everything = !channel && !entry;
    m_busy = true;
    rebuild();

    Confirmation question;
    question.name = everything ? QStringLiteral("history_clear") : QStringLiteral("history_remove");
    question.title = ::tr(everything ? QStringLiteral("fl_history_clear_title") : QStringLiteral("fl_history_remove_title"));
    question.text = everything ? ::tr(QStringLiteral("fl_history_clear_text"))
                               : ::tr(QStringLiteral("fl_history_remove_text"), {{QStringLiteral("title"), title}});
    question.confirmLabel = ::tr(everything ? QStringLiteral("fl_history_clear") : QStringLiteral("fl_history_remove"));
    question.confirmIcon = QStringLiteral("trash");
    const bool yes = co_await askConfirm(std::move(question));

    // A question raised for one list never edits another.
    if (!yes || !*alive || !s || s->prefs().listKey() != listKey) {
        if (*alive) {
            m_busy = false;
            rebuild();
        }
        co_return;
    }
    try {
        if (everything) co_await s->prefs().clearPlaybackHistory();
        else if (channel) co_await s->prefs().removeRecentLive(*channel);
        else co_await s->prefs().removeHistory(*entry);
    } catch (...) {
        // Unlocks the panel before passing the error on; otherwise it would stay busy and refuse
        // further removals.
        if (*alive) {
            m_busy = false;
            rebuild();
        }
        throw;
    }
    // The stored history has changed even if this panel is gone, so the session is told first and
    // the panel is tested afterwards.
    if (s) s->notify();
    if (!*alive) co_return;
    emit removed();
    showToast(::tr(QStringLiteral("fl_history_done")));
    m_busy = false;
    rebuild();
}
