#pragma once
// What a screen hands to the full-screen player: the item, its address, the
// texts and picture the player shows, where playback starts, whether to offer
// resuming first, and for an episode how to find the next one. An immutable
// value; the player replaces it when it moves on, never changes it.

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class PlayRequest {
public:
    // The next-episode lookup: the request of the episode after this one, or none.
    using Next = std::function<std::optional<PlayRequest>()>;

    PlayRequest(QString kind, QString id, QString title, QString url, QString subtitle = {}, QString image = {},
                qint64 posMs = 0, QString seriesId = {}, bool ask = false, Next next = {})
        : m_kind(std::move(kind)), m_id(std::move(id)), m_title(std::move(title)), m_url(std::move(url)),
          m_subtitle(std::move(subtitle)), m_image(std::move(image)), m_posMs(posMs),
          m_seriesId(std::move(seriesId)), m_ask(ask), m_next(std::move(next)) {}

    // "movie", "episode" or "catchup"
    const QString &kind() const { return m_kind; }
    // Empty for a catch-up programme: nothing is recorded for such a request.
    const QString &id() const { return m_id; }
    const QString &title() const { return m_title; }
    const QString &url() const { return m_url; }
    const QString &subtitle() const { return m_subtitle; }
    const QString &image() const { return m_image; }
    qint64 posMs() const { return m_posMs; }
    const QString &seriesId() const { return m_seriesId; }
    bool ask() const { return m_ask; }
    const Next &next() const { return m_next; }

    bool isMovie() const { return m_kind == QLatin1String("movie"); }
    bool isEpisode() const { return m_kind == QLatin1String("episode"); }
    bool isCatchup() const { return m_kind == QLatin1String("catchup"); }
    // Whether the player may write history, marks or durations for it.
    bool recordable() const { return !m_id.isEmpty(); }

private:
    QString m_kind;
    QString m_id;
    QString m_title;
    QString m_url;
    QString m_subtitle;
    QString m_image;
    qint64 m_posMs = 0;
    QString m_seriesId;
    bool m_ask = false;
    Next m_next;
};
