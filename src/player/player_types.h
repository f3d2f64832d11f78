/*
 * Plain value records shared by back ends and screens: a Media is what gets opened, a Playlist
 * holds several, and PlayerState gathers the current values that PlayerStream announces. The
 * structs compare member by member, which the stream's filter relies on to recognise a repeated
 * value.
 */
#pragma once
// What a player opens and the state record every back end keeps.

#include "player/tracks.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

struct Media {
    QString uri;
    QVariantMap extras;              // the live screen passes {"hls": bool}
    std::optional<qint64> startMs;   // absent: from the beginning
    // Extras and start position count too: the same uri with another startMs is a different media,
    // and a playlist holding it is delivered again.
    bool operator==(const Media &) const = default;
};

struct Playlist {
    QList<Media> medias;
    // Also 0 when medias is empty, so check the list before indexing with it.
    int index = 0;
    bool operator==(const Playlist &) const = default;
};

enum class PlaylistMode { None, Single, Loop };

struct AudioParams {
    QString format;
    int sampleRate = 0;
    QString channels;
    int channelCount = 0;
    QString hrChannels;
    bool operator==(const AudioParams &) const = default;
};

struct VideoParams {
    QString pixelFormat;
    QString hwPixelFormat;
    int w = 0, h = 0;    // decoded size
    int dw = 0, dh = 0;  // display size
    double aspect = 0;
    double par = 0;
    QString colorMatrix, colorLevels, primaries, gamma, light, chromaLocation, stereoIn;
    double sigPeak = 0;
    int rotate = 0;
    int averageBpp = 0;
    bool operator==(const VideoParams &) const = default;
};

struct AudioDevice {
    QString name = QStringLiteral("auto");
    QString description;
    bool operator==(const AudioDevice &) const = default;
};

// PlayerStream::resetTo names the fields it pushes one by one, so a field added here needs its own
// push there to be announced with a new media.
struct PlayerState {
    Playlist playlist;
    bool playing = false;
    bool completed = false;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    double volume = 100;
    double rate = 1;
    double pitch = 1;
    bool buffering = false;
    qint64 bufferMs = 0;
    double bufferingPercentage = 0;
    PlaylistMode playlistMode = PlaylistMode::None;
    bool shuffle = false;
    AudioParams audioParams;
    VideoParams videoParams;
    std::optional<double> audioBitrate;
    AudioDevice audioDevice;
    // Starts with one default device, equal to the default audioDevice above, rather than as an
    // empty list.
    QList<AudioDevice> audioDevices{AudioDevice{}};
    Track track;
    Tracks tracks;
    // Absent by default, which listeners can tell apart from a width of 0.
    std::optional<int> width;
    std::optional<int> height;
    QStringList subtitle{QString(), QString()};
    bool operator==(const PlayerState &) const = default;
};

// Lets these types be stored in a QVariant; the macro needs the complete type and has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Media)
Q_DECLARE_METATYPE(Playlist)
Q_DECLARE_METATYPE(VideoParams)
Q_DECLARE_METATYPE(AudioParams)
Q_DECLARE_METATYPE(AudioDevice)
Q_DECLARE_METATYPE(PlayerState)
