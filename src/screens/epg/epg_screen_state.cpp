/*
 * Loads one channel's guide, splits it into days and answers for each programme whether it is
 * past, on now or still to come. start() runs load() once; it fills m_days, picks today and calls
 * showDay(), which rebuilds the row model and finds the row on now. The detail panel follows the
 * focused row or, until one is focused, the row on now. After dispose() sets m_gone, a pending
 * load stops at its next check and choices from the view are ignored.
 */
#include "screens/epg/epg_screen_state.h"

#include "base/clock.h"
#include "base/tasks.h"
#include "provider/content_text.h"
#include "ui/kit/date_text.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/navigation.h"

#include <QPointer>

#include <algorithm>
#include <limits>

namespace {
const QString kPlace = QStringLiteral("epg");

QString t(const char *key) { return ::tr(QString::fromLatin1(key)); }

QDateTime nowLocal() { return Clock::get().now().toLocalTime(); }

qint64 lengthMs(const EpgItem &item) { return item.end().toMSecsSinceEpoch() - item.start().toMSecsSinceEpoch(); }
} // namespace

// ---- rules ----

QString EpgRules::dayKey(const QDateTime &time) {
    const QDate d = time.toLocalTime().date();
    return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
}

QList<EpgDay> EpgRules::days(const QList<EpgItem> &items) {
    QList<EpgDay> out;
    for (const EpgItem &item : items) {
        const QString key = dayKey(item.start());
        // Compares with the last day only, so the items must come in time order: programmes of the
        // 9th, the 10th and again the 9th would give three days.
        if (out.isEmpty() || out.last().key != key) out.append(EpgDay{item.start(), {}, key});
        out.last().items.append(item);
    }
    return out;
}

QString EpgRules::dayLabel(const QDateTime &time, const QDateTime &now) {
    // Calendar dates, not 24-hour spans: a day of 23 or 25 hours is still one day.
    const qint64 d = time.toLocalTime().date().daysTo(now.toLocalTime().date());
    if (d == 0) return t("today");
    if (d == 1) return t("yesterday");
    // Reached for all other days, including future ones, where the difference is negative. The
    // translation is one comma-separated list that starts with Sunday.
    const QStringList names = t("weekday_long").split(u',');
    // Qt numbers Monday 1 to Sunday 7, so the remainder moves Sunday to 0 and leaves the rest.
    const int index = time.toLocalTime().date().dayOfWeek() % 7;  // Sunday first
    return names.value(index);
}

QString EpgRules::ddmm(const QDateTime &time) {
    const QDate d = time.toLocalTime().date();
    return QString::asprintf("%02d/%02d", d.day(), d.month());
}

int EpgRules::archiveDays(const LiveGroup &group) {
    const int days = group.first().archiveDays;
    return days < 1 ? 7 : days;
}

// The pointer refers into the group and is valid only as long as its variants are.
const LiveStream *EpgRules::archiveStream(const LiveGroup &group) {
    for (const LiveVariantPtr &v : group.variants)
        if (v->stream.archive || v->stream.archiveDays > 0) return &v->stream;
    return nullptr;
}

bool EpgRules::lengthInRange(const EpgItem &item) {
    const qint64 minutes = item.minutes();
    return minutes >= 1 && minutes <= std::numeric_limits<int>::max();
}

// A programme ending exactly now counts as ended. Its age is taken from its start in whole elapsed
// days: with 7 archive days, 6 days and 23 hours gives 6 and passes, exactly 7 days gives 7 and
// does not.
bool EpgRules::canReplay(const LiveGroup &group, const EpgItem &item, const QDateTime &now) {
    if (!group.archive || item.end() > now) return false;
    const qint64 days = (now.toMSecsSinceEpoch() - item.start().toMSecsSinceEpoch()) / 86400000;
    return days < archiveDays(group) && lengthInRange(item) && archiveStream(group);
}

std::optional<PlayRequest> EpgRules::replayRequest(const LiveGroup &group, const EpgItem &item,
                                                   const LiveUrlAccount &account, const QDateTime &now) {
    // Passing this also guarantees that archiveStream() below is not null.
    if (!canReplay(group, item, now)) return std::nullopt;
    const LiveStream *stream = archiveStream(group);
    // A programme without a title plays under the channel's name.
    const QString title = item.title().isEmpty() ? group.name : item.title();
    const QString subtitle = group.name + QStringLiteral(" · ") + dayLabel(item.start(), now) + u' ' +
                             DateText::time(item.start());
    return PlayRequest(QStringLiteral("catchup"), QString(), title,
                       catchUpUrl(item, account.server, account.username, account.password, stream->streamId),
                       subtitle, group.icon, 0, QString(), false, {});
}

// ---- the day's rows ----

int EpgProgrammeModel::rowCount(const QModelIndex &parent) const {
    // A flat list: rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant EpgProgrammeModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const Row &r = m_rows[size_t(index.row())];
    switch (role) {
    case TitleRole: return r.title;
    case StartRole: return r.start;
    case LengthRole: return r.length;
    case LiveRole: return r.live;
    case FutureRole: return r.future;
    case ReplayableRole: return r.replayable;
    }
    return {};
}

QHash<int, QByteArray> EpgProgrammeModel::roleNames() const {
    return {{TitleRole, "title"}, {StartRole, "start"}, {LengthRole, "length"},
            {LiveRole, "live"},   {FutureRole, "future"}, {ReplayableRole, "replayable"}};
}

void EpgProgrammeModel::reset(std::vector<Row> rows) {
    // Compared before the move below replaces the old rows. Days of equal length reset the model
    // without a countChanged.
    const bool counted = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (counted) emit countChanged();
}

// ---- the screen ----

EpgScreenState::EpgScreenState(LiveGroupPtr group, EpgScreenEnv env, QObject *parent)
    : QObject(parent), m_group(std::move(group)), m_env(std::move(env)), m_model(this) {}

// Covers a state destroyed without its route having been popped; calling dispose() twice does no
// harm.
EpgScreenState::~EpgScreenState() { dispose(); }

void EpgScreenState::start() {
    if (m_started || m_gone) return;
    m_started = true;
    runDetached(load(), kPlace);
}

void EpgScreenState::dispose() {
    m_gone = true;
    m_scrolls.clear();
}

QString EpgScreenState::initials() const { return channelInitials(m_group->name); }

QString EpgScreenState::kicker() const {
    QString k = t("programme_title");
    if (m_group->archive)
        k += QStringLiteral(" · ") +
             ::tr(QStringLiteral("rewatch_days"), {{QStringLiteral("n"), EpgRules::archiveDays(*m_group)}});
    return k;
}

// Every outcome ends in a shown guide: without a client, or when the first request fails, the list
// is empty and loading() turns false all the same. Only destruction or dispose() leaves early.
QCoro::Task<> EpgScreenState::load() {
    QPointer<EpgScreenState> self(this);
    QList<EpgItem> result;
    const bool client = m_env.hasClient && m_env.hasClient() && m_env.fullEpg;
    if (client) {
        // Read once before waiting, so a second request uses the same stream and offset as the
        // first.
        const QString id = m_group->best().streamId;
        const int offset = m_env.clockOffset ? m_env.clockOffset() : 0;
        try {
            const auto rows = co_await m_env.fullEpg(id);
            // The pointer is tested first, since m_gone is itself a member of an object that may
            // be gone.
            if (!self || m_gone) co_return;
            result = EpgItem::parseList(rows, offset);
            const QDateTime now = Clock::get().now();
            // An empty answer does not count as stale and is not asked for again.
            const bool allEnded = !result.isEmpty() && std::none_of(result.begin(), result.end(), [&](const EpgItem &e) {
                return e.end() > now;
            });
            if (allEnded) {
                // A stale answer: ask once more and take what comes.
                const auto again = co_await m_env.fullEpg(id);
                if (!self || m_gone) co_return;
                result = EpgItem::parseList(again, offset);
            }
        } catch (...) {
            // What was parsed last stands.
        }
    }
    if (!self || m_gone) co_return;
    // The reply was decoded and parsed in this turn; the grouping waits for the next.
    if (client) {
        co_await yieldToLoop();
        if (!self || m_gone) co_return;
    }
    m_days = EpgRules::days(result);
    const QString today = EpgRules::dayKey(nowLocal());
    // The first day is chosen when no day matches today.
    m_day = 0;
    for (int i = 0; i < m_days.size(); ++i)
        if (m_days[i].key == today) m_day = i;
    // Moved only after the days were built from it. Setting m_items is what ends loading(), so it
    // comes before the signals that make the view read it.
    m_items = std::move(result);
    showDay();
    emit daysChanged();
    emit changed();
}

// Rebuilds the rows of m_day and the index of the one on now. It does not emit changed(), so its
// callers do that afterwards for day and focusRow.
void EpgScreenState::showDay() {
    m_liveIndex = -1;
    std::vector<EpgProgrammeModel::Row> rows;
    if (!m_days.isEmpty()) {
        m_day = std::clamp(m_day, 0, int(m_days.size()) - 1);
        const QDateTime now = nowLocal();
        const QList<EpgItem> &items = m_days[m_day].items;
        rows.reserve(size_t(items.size()));
        for (int i = 0; i < items.size(); ++i) {
            const EpgItem &e = items[i];
            const bool live = e.isLive(now);
            // If programmes overlap, the first one on now takes the focus, though each of them is
            // marked live.
            if (live && m_liveIndex < 0) m_liveIndex = i;
            rows.push_back({e.title(), DateText::time(e.start()), formatLeft(lengthMs(e)), live, e.start() > now,
                            EpgRules::canReplay(*m_group, e, now)});
        }
    }
    m_model.reset(std::move(rows));
    // The panel falls back to the live row, so its content can change even when no row was
    // focused.
    emit detailChanged();
}

QVariantList EpgScreenState::dayList() const {
    QVariantList out;
    const QDateTime now = nowLocal();
    for (const EpgDay &d : m_days)
        out.append(QVariantMap{{QStringLiteral("label"), EpgRules::dayLabel(d.date, now)},
                               {QStringLiteral("ddmm"), EpgRules::ddmm(d.date)},
                               {QStringLiteral("key"), d.key}});
    return out;
}

// Null when there are no days or the row is out of range. The pointer refers into m_days and must
// not be kept past a new load.
const EpgItem *EpgScreenState::selected() const {
    if (m_days.isEmpty()) return nullptr;
    const QList<EpgItem> &items = m_days[m_day].items;
    const int row = detailRow();
    return row >= 0 && row < items.size() ? &items[row] : nullptr;
}

QVariantMap EpgScreenState::detail() const {
    const EpgItem *e = selected();
    if (!e) return {};
    const QDateTime now = nowLocal();
    const bool replayable = EpgRules::canReplay(*m_group, *e, now);
    const QString dot = QStringLiteral(" · ");
    QVariantMap m{{QStringLiteral("title"), e->title()},
                  {QStringLiteral("line"), EpgRules::dayLabel(e->start(), now) + dot + DateText::time(e->start()) +
                                               QStringLiteral(" — ") + DateText::time(e->end()) + dot +
                                               formatLeft(lengthMs(*e))},
                  {QStringLiteral("description"), e->description()},
                  {QStringLiteral("replayable"), replayable}};
    // The date is present only for a replayable programme. One that started on 9 March with 7
    // archive days gives 16/03.
    if (replayable)
        m.insert(QStringLiteral("until"),
                 ::tr(QStringLiteral("available_until"),
                      {{QStringLiteral("date"), EpgRules::ddmm(e->start().addDays(EpgRules::archiveDays(*m_group)))}}));
    return m;
}

void EpgScreenState::selectDay(int index) {
    if (m_gone || index < 0 || index >= m_days.size()) return;
    m_day = index;
    // The row belonged to the previous day. It is cleared before showDay(), whose detailChanged
    // makes the panel read it again.
    m_selected.reset();
    showDay();
    emit changed();
}

void EpgScreenState::focusProgramme(int row) {
    // Focusing the same row again emits nothing.
    if (m_gone || m_days.isEmpty() || row < 0 || row >= m_days[m_day].items.size() || m_selected == row) return;
    m_selected = row;
    emit detailChanged();
}

void EpgScreenState::open(int row, QQuickItem *context) {
    if (m_gone || m_days.isEmpty() || row < 0 || row >= m_days[m_day].items.size()) return;
    // A copy, so the programme stays valid whatever the calls below do to the days.
    const EpgItem item = m_days[m_day].items[row];
    // Judged by the time of the press, not by the flags in the row, which date from the last
    // showDay().
    const QDateTime now = nowLocal();
    if (item.isLive(now)) {
        emit popRequested();
        return;
    }
    if (item.start() > now) {
        showToast(t("future_programme"));
        return;
    }
    const std::optional<LiveUrlAccount> account = m_env.account ? m_env.account() : std::nullopt;
    const std::optional<PlayRequest> request =
        account ? EpgRules::replayRequest(*m_group, item, *account, now) : std::nullopt;
    // No account and a programme outside the replay rules get the same answer.
    if (!request) {
        showToast(t("sorry"), t("no_archive"));
        return;
    }
    if (m_env.play) m_env.play(*request, context);
    else runDetached(openPlayer(context, *request), kPlace);
}

qreal EpgScreenState::scrollFor(int day) {
    if (auto it = m_scrolls.constFind(day); it != m_scrolls.cend()) return *it;
    // Only the chosen day has a row on now; the others open at the top.
    const int live = day == m_day ? m_liveIndex : -1;
    // Two rows stay visible above the one on now: row 5 gives (5 - 2) * 92 = 276. Rows 0 to 2, and
    // -1 for none, start at the top.
    const qreal offset = live <= 2 ? 0 : qreal(live - 2) * kRowExtent;
    // Stored on the first request, so the day keeps this place even if the live row changes later.
    if (!m_gone) m_scrolls.insert(day, offset);
    return offset;
}

void EpgScreenState::keepScroll(int day, qreal offset) {
    // Updates only a day that scrollFor() has already placed, so an early report cannot take the
    // place of the starting offset.
    if (!m_gone && m_scrolls.contains(day)) m_scrolls.insert(day, offset);
}
