#pragma once
// The programme guide of one channel: its whole guide, loaded once per visit,
// grouped into days by local date; the programmes of the chosen day; the
// programme in the detail panel; and what activating a programme does (the
// one on now goes back to live, a future one answers with a toast, an ended
// one within the archive plays from the provider's catch-up address).
//
// EpgScreen.qml draws it and hands in focus and choices. Without a window it
// runs on the fake clock with hooks in place of the session.

#include "live/epg.h"
#include "live/live_build.h"
#include "live/live_url.h"
#include "session/play_request.h"

#include <QAbstractListModel>
#include <QHash>
#include <QObject>
#include <QQuickItem>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What the screen needs of the session, read when it is used.
struct EpgScreenEnv {
    // The provider's full guide of a stream; throws on failure. Unset or
    // answering false from `hasClient`: no list is open.
    std::function<QCoro::Task<std::vector<nlohmann::ordered_json>>(QString streamId)> fullEpg;
    std::function<bool()> hasClient;
    std::function<int()> clockOffset;
    // The open list's server base and login; none without a provider client.
    std::function<std::optional<LiveUrlAccount>()> account;
    // Opens the full-screen player over the guide (the navigation when unset).
    std::function<void(const PlayRequest &, QQuickItem *context)> play;
};

struct EpgDay {
    QDateTime date;  // the start of its first programme
    QList<EpgItem> items;
    QString key;     // "2026-3-9"
};

// The guide's rules, without a screen.
namespace EpgRules {
// Year, month and day of the local date joined by "-", no leading zeros.
QString dayKey(const QDateTime &t);
// Programmes in order, a new day at each change of local date.
QList<EpgDay> days(const QList<EpgItem> &items);
// tr("today"), tr("yesterday") or the weekday, by the calendar dates of t and now.
QString dayLabel(const QDateTime &t, const QDateTime &now);
QString ddmm(const QDateTime &t);
// The first stream's archive days, or 7 below 1.
int archiveDays(const LiveGroup &group);
// The stream whose archive serves catch-up: the first variant that has one, best first.
const LiveStream *archiveStream(const LiveGroup &group);
// The length fits the catch-up address: 1 minute up to what its duration field holds.
bool lengthInRange(const EpgItem &item);
// Ended, within the archive, of a channel with archive, of a replayable length.
bool canReplay(const LiveGroup &group, const EpgItem &item, const QDateTime &now);
// The full-screen request for a replay; none when it cannot be played.
std::optional<PlayRequest> replayRequest(const LiveGroup &group, const EpgItem &item, const LiveUrlAccount &account,
                                         const QDateTime &now);
} // namespace EpgRules

class EpgScreenState;

// The programmes of the chosen day.
class EpgProgrammeModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the guide screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { TitleRole = Qt::UserRole + 1, StartRole, LengthRole, LiveRole, FutureRole, ReplayableRole };
    explicit EpgProgrammeModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    struct Row {
        QString title, start, length;
        bool live = false, future = false, replayable = false;
    };
    // A day's rows: a new list, as each day is its own list.
    void reset(std::vector<Row> rows);

signals:
    void countChanged();

private:
    std::vector<Row> m_rows;
};

class EpgScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the live screen's guide button")
    Q_PROPERTY(QString channelName READ channelName CONSTANT)
    Q_PROPERTY(QString channelIcon READ channelIcon CONSTANT)
    Q_PROPERTY(QString initials READ initials CONSTANT)
    Q_PROPERTY(QString kicker READ kicker NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QVariantList days READ dayList NOTIFY daysChanged)
    Q_PROPERTY(int day READ day NOTIFY changed)
    Q_PROPERTY(EpgProgrammeModel *programmes READ programmes CONSTANT)
    Q_PROPERTY(int focusRow READ focusRow NOTIFY changed)
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY detailChanged)

public:
    static constexpr int kRowExtent = 92;

    EpgScreenState(LiveGroupPtr group, EpgScreenEnv env, QObject *parent = nullptr);
    ~EpgScreenState() override;

    // Starts the load (once).
    void start();
    Q_INVOKABLE void dispose();

    QString channelName() const { return m_group->name; }
    QString channelIcon() const { return m_group->icon; }
    QString initials() const;
    QString kicker() const;
    bool loading() const { return !m_items; }
    bool empty() const { return m_items && m_items->isEmpty(); }
    QVariantList dayList() const;
    int day() const { return m_day; }
    EpgProgrammeModel *programmes() { return &m_model; }
    // The row that takes the focus by itself: the one on now, else the first.
    int focusRow() const { return std::max(m_liveIndex, 0); }
    QVariantMap detail() const;

    const std::optional<QList<EpgItem>> &items() const { return m_items; }
    const QList<EpgDay> &days() const { return m_days; }
    int liveIndex() const { return m_liveIndex; }
    const LiveGroup &group() const { return *m_group; }
    bool disposed() const { return m_gone; }
    // The scroll offsets kept per day index.
    const QHash<int, qreal> &scrolls() const { return m_scrolls; }

    // A day row or pill was chosen.
    Q_INVOKABLE void selectDay(int index);
    // A programme row took the focus.
    Q_INVOKABLE void focusProgramme(int row);
    // A programme row was activated.
    Q_INVOKABLE void open(int row, QQuickItem *context = nullptr);
    // The narrow layout's watch button: the programme of the detail panel.
    Q_INVOKABLE void openDetail(QQuickItem *context = nullptr) { open(detailRow(), context); }
    // Where the day's list starts: its kept offset, else the one that puts the
    // programme on now third from the top.
    Q_INVOKABLE qreal scrollFor(int day);
    Q_INVOKABLE void keepScroll(int day, qreal offset);

signals:
    void changed();
    void detailChanged();
    // The days themselves (only when the guide came): their rows stay while the choice moves.
    void daysChanged();
    // The view closes the screen (back to the live screen).
    void popRequested();

private:
    QCoro::Task<> load();
    void showDay();
    int detailRow() const { return m_selected.value_or(std::max(m_liveIndex, 0)); }
    const EpgItem *selected() const;

    LiveGroupPtr m_group;
    EpgScreenEnv m_env;
    std::optional<QList<EpgItem>> m_items;
    QList<EpgDay> m_days;
    int m_day = 0;
    std::optional<int> m_selected;  // a row of the chosen day
    int m_liveIndex = -1;
    EpgProgrammeModel m_model;
    QHash<int, qreal> m_scrolls;
    bool m_started = false;
    bool m_gone = false;
};
