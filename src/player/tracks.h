#pragma once
// Track types of the players: what a stream offers and what is selected.
// The id "auto" stands for the engine's own choice and "no" for off; other ids are
// the back end's own track identifiers, as text.

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

inline const QString kTrackAuto = QStringLiteral("auto");
inline const QString kTrackNo = QStringLiteral("no");

inline bool isPseudoTrackId(const QString &id) { return id == kTrackAuto || id == kTrackNo; }

struct VideoTrack {
    QString id;
    // As the engine's track list reports them; absent when it doesn't.
    std::optional<int> height;
    std::optional<qint64> bitrate;
    std::optional<int> width;

    static VideoTrack autoTrack() { return {kTrackAuto, std::nullopt, std::nullopt, std::nullopt}; }
    static VideoTrack noTrack() { return {kTrackNo, std::nullopt, std::nullopt, std::nullopt}; }
    bool operator==(const VideoTrack &) const = default;
};

struct AudioTrack {
    QString id;
    QString title;
    QString language;

    static AudioTrack autoTrack() { return {kTrackAuto, {}, {}}; }
    static AudioTrack noTrack() { return {kTrackNo, {}, {}}; }
    bool operator==(const AudioTrack &) const = default;
};

struct SubtitleTrack {
    QString id;
    QString title;
    QString language;

    static SubtitleTrack autoTrack() { return {kTrackAuto, {}, {}}; }
    static SubtitleTrack noTrack() { return {kTrackNo, {}, {}}; }
    bool operator==(const SubtitleTrack &) const = default;
};

// The current selection; a new player selects "auto" for all three.
struct Track {
    VideoTrack video = VideoTrack::autoTrack();
    AudioTrack audio = AudioTrack::autoTrack();
    SubtitleTrack subtitle = SubtitleTrack::autoTrack();
    bool operator==(const Track &) const = default;
};

// What is available; a new player lists "auto" and "no" in each kind.
struct Tracks {
    QList<VideoTrack> video{VideoTrack::autoTrack(), VideoTrack::noTrack()};
    QList<AudioTrack> audio{AudioTrack::autoTrack(), AudioTrack::noTrack()};
    QList<SubtitleTrack> subtitle{SubtitleTrack::autoTrack(), SubtitleTrack::noTrack()};
    bool operator==(const Tracks &) const = default;
};

Q_DECLARE_METATYPE(VideoTrack)
Q_DECLARE_METATYPE(AudioTrack)
Q_DECLARE_METATYPE(SubtitleTrack)
Q_DECLARE_METATYPE(Track)
Q_DECLARE_METATYPE(Tracks)
