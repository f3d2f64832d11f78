/*
 * Builds the rows of one sheet from a snapshot of the player's tracks, pairing each row with a
 * closure that applies it. Every branch must append to rows and apply together, because a row's
 * index is what links it to its action. The focused row is then found from the check marks.
 */
#include "screens/playback/track_sheet_rows.h"

#include "player/player.h"
#include "player/resolution.h"
#include "screens/playback/track_memory.h"
#include "ui/kit/ui_strings.h"

#include <QVariantMap>

namespace {
QVariantMap sheetRow(const QString &label, bool checked) {
    QVariantMap row;
    row.insert(QStringLiteral("label"), label);
    row.insert(QStringLiteral("checked"), checked);
    return row;
}
} // namespace

QString trackLabel(const QString &title, const QString &language, int index) {
    QStringList parts;
    if (!title.trimmed().isEmpty()) parts << title.trimmed();
    if (!language.trimmed().isEmpty()) parts << language.trimmed().toUpper();
    // The index counts from zero, so an unnamed third track is labelled "3".
    if (parts.isEmpty()) return QString::number(index + 1);
    return parts.join(QStringLiteral(" · "));
}

// Needs a non-null player. Any kind other than "resolution" and "subtitles" is treated as audio.
TrackSheetRows trackSheetRows(const QString &which, const std::shared_ptr<Player> &player) {
    TrackSheetRows out;
    const Tracks tracks = player->state().tracks;
    const Track selected = player->state().track;
    if (which == QLatin1String("resolution")) {
        out.heading = ::tr(QStringLiteral("fl_resolution"));
        const QList<VideoTrack> res = resolutionsOf(tracks);
        const auto fixed = fixedResolution(selected, res);
        // The automatic row is checked exactly when no fixed resolution is found for the
        // selection.
        out.rows << sheetRow(::tr(QStringLiteral("fl_res_auto")), !fixed);
        // The closure holds a shared pointer, so the player stays alive as long as the rows do.
        out.apply.push_back([player] { return player->setVideoTrack(VideoTrack::autoTrack()); });
        for (const VideoTrack &t : res) {
            out.rows << sheetRow(QString::number(t.height.value_or(0)) + QLatin1Char('p'), fixed && fixed->id == t.id);
            out.apply.push_back([player, t] { return player->setVideoTrack(t); });
        }
    } else if (which == QLatin1String("subtitles")) {
        const QList<SubtitleTrack> list = realTracks(tracks.subtitle);
        // A single subtitle track is enough to open the sheet, because the off row makes it a
        // choice; audio has no such row and needs two.
        if (list.isEmpty()) {
            out.emptyKey = QStringLiteral("no_subtitles");
            return out;
        }
        out.heading = ::tr(QStringLiteral("subtitles"));
        const QString sel = selected.subtitle.id;
        // Either pseudo-track id checks the off row, automatic as well as none.
        out.rows << sheetRow(::tr(QStringLiteral("subtitles_off")), isPseudoTrackId(sel));
        out.apply.push_back([player] { return player->setSubtitleTrack(SubtitleTrack::noTrack()); });
        for (int i = 0; i < list.size(); ++i) {
            const SubtitleTrack t = list[i];
            out.rows << sheetRow(trackLabel(t.title, t.language, i), t.id == sel);
            out.apply.push_back([player, t] { return player->setSubtitleTrack(t); });
        }
    } else {
        const QList<AudioTrack> list = realTracks(tracks.audio);
        if (list.size() <= 1) {
            out.emptyKey = QStringLiteral("no_audio");
            return out;
        }
        out.heading = ::tr(QStringLiteral("audio"));
        // Under automatic selection no real track carries the selected id, so the first one is
        // shown as checked.
        const QString sel = selected.audio.id == kTrackAuto ? list.first().id : selected.audio.id;
        for (int i = 0; i < list.size(); ++i) {
            const AudioTrack t = list[i];
            out.rows << sheetRow(trackLabel(t.title, t.language, i), t.id == sel);
            out.apply.push_back([player, t] { return player->setAudioTrack(t); });
        }
    }
    // The first checked row wins: with the second subtitle track chosen, the off row is 0 and the
    // focus goes to 2. If nothing is checked, it stays on row 0.
    for (int i = 0; i < out.rows.size(); ++i)
        if (out.rows[i].toMap().value(QStringLiteral("checked")).toBool()) {
            out.focusRow = i;
            break;
        }
    return out;
}
