#pragma once
// The history panel of the settings: the open list's continue-watching
// entries and recent live channels, filtered by kind, each removable after a
// question, or all cleared at once. It keeps no copy: every rebuild reads
// the preferences again.

#include "prefs/watch_history.h"
#include "ui/kit/keyed_list.h"
#include "ui/shell/session_view.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class HistoryPanelState : public SessionView {
    Q_OBJECT
    QML_ELEMENT
    // "all", "movies", "series" or "live".
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // Entry rows, then channel rows: key ("movie:1", "live:7"), title, subtitle.
    Q_PROPERTY(KeyedList *rows READ rows CONSTANT)
    // Anything to clear, whatever the filter.
    Q_PROPERTY(bool canClear READ canClear NOTIFY changed)
public:
    explicit HistoryPanelState(QObject *parent = nullptr);
    ~HistoryPanelState() override;

    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    bool busy() const { return m_busy; }
    KeyedList *rows() { return &m_rows; }
    bool canClear() const { return !m_busy && m_hasAny; }

    // A row was chosen: the question, then its removal.
    Q_INVOKABLE void removeRow(const QString &key);
    Q_INVOKABLE void clearAll();

    // Neither a channel nor an entry clears everything. Awaited by tests.
    QCoro::Task<> remove(std::optional<QString> channel, std::optional<WatchEntry> entry, QString title);

signals:
    // A removal was written: the focus goes back to the first filter.
    void removed();

protected:
    void rebuild() override;

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QString m_filter = QStringLiteral("all");
    bool m_busy = false;
    bool m_hasAny = false;
    KeyedList m_rows;
    QHash<QString, WatchEntry> m_entryByKey;
    QHash<QString, QString> m_titleByKey;
};
