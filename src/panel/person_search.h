#pragma once
// People search: the reseller panel tells which films and series a person took
// part in, and those credits are matched against the catalogue, so searching
// for an actor finds titles whose provider rows carry no cast. One instance,
// owned by the session; main loop only.

#include "panel/panel_client.h"
#include "panel/panel_reply.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class PersonCredits {
public:
    // Empty credits: both kinds with empty contents.
    PersonCredits();
    // The credits of the panel's answer; none counts as two empty lists.
    explicit PersonCredits(const std::optional<TmdbFeatured> &featured);

    // Kind ("movie", "series") -> TMDB ids as decimal texts.
    QHash<QString, QSet<QString>> idsByKind;
    // Kind -> title key -> the years of the titles with that key.
    QHash<QString, QHash<QString, QList<int>>> yearsByKindAndKey;

    // By TMDB id when the title has one; otherwise by key, both years known
    // and at most one apart.
    bool matches(const QString &kind, const QString &tmdbId, const QString &name, int year, const QString &key) const;
    bool isEmpty() const;
};

class PersonSearch : public QObject {
    Q_OBJECT
public:
    explicit PersonSearch(PanelClient *panel, QObject *parent = nullptr);
    ~PersonSearch() override;

    // Never fails: a failed or unreadable answer gives empty credits.
    QCoro::Task<PersonCredits> search(QString query, QString lang);

    static constexpr int kCacheSize = 16;
    static constexpr qint64 kFreshMs = 10 * 60 * 1000;
    static constexpr qint64 kTimeoutMs = 9000;

private:
    struct Cached {
        QString key;
        qint64 at = 0;
        PersonCredits credits;
    };
    struct Flight;
    QCoro::Task<PersonCredits> request(QString key, QString q, QString lang);

    QPointer<PanelClient> m_panel;
    QList<Cached> m_cache;  // insertion order
    QHash<QString, std::shared_ptr<Flight>> m_inFlight;
};
