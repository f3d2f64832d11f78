/*
 * Turns one episode and its optional saved mark into the texts, picture and flags that a card
 * draws, keeping no state of its own.
 */
#include "screens/series/episode_display.h"

#include "provider/content_text.h"
#include "ui/kit/ui_strings.h"

#include <QStringList>

EpisodeDisplay episodeDisplay(const Episode &episode, const std::optional<EpisodeMark> &mark,
                              const QString &fallbackImage) {
    EpisodeDisplay d;
    // A measured length counts from one second up. A mark of 999 ms falls through to the
    // provider's minutes, where 45 becomes 45 * 60000 = 2700000 ms; with neither, the duration
    // stays empty and drops out of the meta line.
    if (mark && mark->durMs >= 1000) d.duration = formatMeasured(mark->durMs);
    else if (episode.minutes > 0) d.duration = formatLeft(qint64(episode.minutes) * 60000);
    d.resumable = mark && mark->resumable();
    if (d.resumable) {
        d.left = tr(QStringLiteral("left_short"), {{QStringLiteral("t"), formatLeft(mark->durMs - mark->posMs)}});
        d.progress = mark->progress();
    }
    d.title = !episode.title.isEmpty() ? episode.title
                                       : tr(QStringLiteral("fl_quno_episode_n"), {{QStringLiteral("n"), episode.number}});
    QStringList meta;
    for (const QString &t : {d.duration, d.left})
        if (!t.isEmpty()) meta << t;
    d.meta = meta.join(QStringLiteral(" · "));
    d.image = !episode.image.isEmpty() ? episode.image : fallbackImage;
    d.watched = mark && mark->watched;
    return d;
}

QString episodeBadge(int number) {
    return QStringLiteral("EP %1").arg(number, 2, 10, QChar(u'0'));
}
