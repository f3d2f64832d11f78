#pragma once
// Programme guide entries from the provider's guide rows, the questions the guide
// screens ask of them, and the catch-up address of a past programme.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

class EpgItem {
public:
    EpgItem(QString title, QString description, QDateTime start, QDateTime end, QString rawStart);

    const QString &title() const { return m_title; }
    const QString &description() const { return m_description; }
    const QDateTime &start() const { return m_start; }
    const QDateTime &end() const { return m_end; } // always after start
    const QString &rawStart() const { return m_rawStart; }

    // None when the row has no usable start or end, or ends before it starts.
    // Timestamps are corrected by the provider's clock offset (seconds).
    static std::optional<EpgItem> tryParse(const nlohmann::ordered_json &row, int clockOffset);
    // Ordered by start (equal starts keep reply order), overlaps of more than 120 s dropped.
    static QList<EpgItem> parseList(const std::vector<nlohmann::ordered_json> &rows, int clockOffset);
    static QList<EpgItem> parseList(const nlohmann::ordered_json &rows, int clockOffset);
    // A whole guide reply body: the objects of its "epg_listings"; anything else gives none.
    static QList<EpgItem> parseReply(const QByteArray &body, int clockOffset);

    bool isLive(const QDateTime &now) const;
    double progress(const QDateTime &now) const; // 0..1
    // Whole minutes; 64 bits, as stamps years apart give more than an int holds.
    qint64 minutes() const;

private:
    QString m_title;
    QString m_description;
    QDateTime m_start;
    QDateTime m_end;
    QString m_rawStart;
};

struct NowAndNext {
    std::optional<EpgItem> now;
    QList<EpgItem> next; // at most three, in order
};

// `items` in the order parseList gives.
NowAndNext nowAndNext(const QList<EpgItem> &items, const QDateTime &now);

// The timeshift address of a past programme. Holds the credentials: never log it.
QString catchUpUrl(const EpgItem &item, const QString &server, const QString &username,
                   const QString &password, const QString &streamId);

// ISO 8601 date and optional time ("2024-05-01 20:00:00", "20240501T2000Z",
// "2024-05-01T20:00:00.5+02:00"); without a zone the time is local (in the system
// time zone, as are the times taken from timestamps).
std::optional<QDateTime> parseGuideTime(const QString &text);

// Base64 (standard or URL-safe, padding optional) of strict UTF-8, trimmed; the text
// as given when it is not.
QString decodeGuideText(const QString &text);
