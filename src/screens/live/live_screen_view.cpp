// What the live screen's view draws, read from the state: the info panel, the
// video stage's overlay and the on-screen display.

#include "screens/live/live_screen_state.h"
#include "screens/live/live_text.h"

#include "base/tasks.h"
#include "live/epg.h"
#include "player/resolution.h"
#include "prefs/app_prefs.h"
#include "provider/content_text.h"
#include "ui/kit/date_text.h"
#include "ui/kit/dialog_texts.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/navigation.h"

namespace {

// Goes through Clock, so the panel, the stage and the on-screen display share one source of time.
QDateTime nowLocal() { return Clock::get().now().toLocalTime(); }

QString times(const EpgItem &e) {
    return DateText::time(e.start()) + QStringLiteral(" — ") + DateText::time(e.end());
}

// The result completes the text key "fl_fit_" in osd(), so each name needs a matching text. Any
// fit other than Zoom or Stretch reads as "original".
QString fitName(VideoFit fit) {
    switch (fit) {
    case VideoFit::Zoom: return QStringLiteral("zoom");
    case VideoFit::Stretch: return QStringLiteral("stretch");
    default: return QStringLiteral("original");
    }
}
} // namespace

void LiveScreenState::openGuide(QQuickItem *context) {
    // The leading :: picks the free openGuide; without it the name would resolve to this method.
    // Nothing opens without a group or once m_gone is set.
    if (LiveGroupPtr g = infoGroup(); g && !m_gone) runDetached(::openGuide(context, std::move(g)), QStringLiteral("openGuide"));
}

QVariantMap LiveScreenState::rowData(const LiveGroupPtr &group) const {
    QVariantMap m;
    // A null group gives an empty map, so neither key exists.
    if (!group) return m;
    m.insert(QStringLiteral("key"), group->key);
    m.insert(QStringLiteral("name"), group->name);
    return m;
}

QVariantMap LiveScreenState::info() const {
    QVariantMap m;
    const LiveGroupPtr g = infoGroup();
    // "shown" goes in before the null check: with no group it is the only key, and the view must
    // test it before reading others.
    m.insert(QStringLiteral("shown"), bool(g));
    if (!g) return m;
    // One reading of the clock serves the guide lookup, the progress and the time left, so the
    // three cannot disagree at a programme's edge.
    const QDateTime now = nowLocal();
    const NowAndNext nn = nowAndNext(guide(g.get()), now);
    QStringList kicker{::tr(QStringLiteral("live_badge"))};
    // The number part is left out when the channel has none, since pad2 would turn it into "00".
    // Number "7" gives n = "07".
    if (!g->first().num.isEmpty()) kicker << ::tr(QStringLiteral("fl_quno_channel_n"), {{"n", pad2(g->first().num)}});
    kicker << g->name;
    m.insert(QStringLiteral("kicker"), kicker.join(QStringLiteral(" · ")));
    const QString title = nn.now ? nn.now->title() : g->name;
    m.insert(QStringLiteral("title"), title);
    // Counts UTF-16 units: a title of 24 is not long, one of 25 is.
    m.insert(QStringLiteral("longTitle"), title.size() > 24);
    m.insert(QStringLiteral("hasNow"), bool(nn.now));
    // The panel is in one of three states: a current programme, a guide still loading, or a status
    // text. "status" exists only in the third, where it tells a failed guide from one without a
    // programme for now.
    m.insert(QStringLiteral("loading"), !nn.now && epgBusy(*g));
    if (!nn.now && !epgBusy(*g))
        m.insert(QStringLiteral("status"), ::tr(guideFailed(*g) ? QStringLiteral("fl_epg_failed")
                                                                : QStringLiteral("no_programme_info")));
    if (nn.now) {
        m.insert(QStringLiteral("meta"), QStringList{times(*nn.now), m_title});
        m.insert(QStringLiteral("description"), nn.now->description());
        m.insert(QStringLiteral("progress"), nn.now->progress(now));
        // formatLeft gets milliseconds: at 20:15 a programme ending at 21:00 has 2,700,000 left.
        m.insert(QStringLiteral("left"),
                 ::tr(QStringLiteral("fl_quno_left"), {{"t", formatLeft(now.msecsTo(nn.now->end()))}}));
    }
    // The favourite is looked up by the group's first stream, whichever variant plays. Without
    // prefs it counts as not a favourite.
    const bool fav = m_env.prefs && m_env.prefs->isFavorite(QStringLiteral("live"), g->first().streamId);
    m.insert(QStringLiteral("favourite"), fav);
    m.insert(QStringLiteral("favLabel"), ::tr(fav ? QStringLiteral("in_favourites") : QStringLiteral("add_favourite")));
    m.insert(QStringLiteral("watchLabel"), ::tr(QStringLiteral("fl_quno_watch_live")));
    m.insert(QStringLiteral("programmeLabel"), ::tr(QStringLiteral("programme")));
    m.insert(QStringLiteral("name"), g->name);
    return m;
}

// Describes m_group, the tuned channel, where info() describes infoGroup(). The keys up to "fit"
// are set even with no channel; those after it are missing then, and the programme's keys also
// need a current programme.
QVariantMap LiveScreenState::stage() const {
    QVariantMap m;
    const bool has = bool(m_group);
    m.insert(QStringLiteral("tuned"), has && !m_covered);
    m.insert(QStringLiteral("hasChannel"), has);
    m.insert(QStringLiteral("liveText"), ::tr(QStringLiteral("live")));
    // Buffering alone turns the spinner on only after a picture has been seen; before that, not
    // playing is what shows it. An error hides it in both cases.
    m.insert(QStringLiteral("spinner"), has && !m_error && (!m_playing || (m_buffering && m_sawPicture)));
    // The text needs at least one counted attempt, so a streak with m_attempts at 0 shows only the
    // spinner. An empty string means no message.
    const bool reconnect = has && !m_error && m_streak && !m_playing && m_attempts > 0;
    m.insert(QStringLiteral("reconnect"), reconnect ? ::tr(QStringLiteral("net_retry"), {{"n", QString::number(m_attempts)}})
                                                    : QString());
    m.insert(QStringLiteral("error"), m_error);
    // A specific notice wins over the general title. The text is filled in even without an error,
    // so "error" decides whether it counts.
    m.insert(QStringLiteral("errorTitle"), m_notice.isEmpty() ? playErrorTitle(true, m_online) : m_notice);
    m.insert(QStringLiteral("retryHint"), ::tr(QStringLiteral("retry")));
    // The preview fills its frame; the television shows it whole.
    const VideoFit browse = m_keeper->kind() == PlatformPlayer::Kind::Samsung ? VideoFit::Original : VideoFit::Zoom;
    // The viewer's own fit applies in full screen only; the small preview uses the platform's. It
    // crosses to the view as a plain int.
    m.insert(QStringLiteral("fit"), int(fullscreen() ? m_fit : browse));
    if (!has) return m;
    m.insert(QStringLiteral("badge"), ::tr(QStringLiteral("live_badge")));
    m.insert(QStringLiteral("label"), m_variant ? m_variant->label : QString());
    // A channel without a number gets an empty text here, not the "CH 00" that pad2 would make.
    m.insert(QStringLiteral("ch"), m_group->first().num.isEmpty() ? QString()
                                                                  : QStringLiteral("CH ") + pad2(m_group->first().num));
    const QDateTime now = nowLocal();
    const NowAndNext nn = nowAndNext(guide(m_group.get()), now);
    // The next programme sits inside this test, so a gap in the guide shows neither; osd() reports
    // its next programme on its own.
    if (nn.now) {
        m.insert(QStringLiteral("times"), times(*nn.now));
        m.insert(QStringLiteral("progress"), nn.now->progress(now));
        if (!nn.next.isEmpty())
            m.insert(QStringLiteral("next"), ::tr(QStringLiteral("up_next")) + QStringLiteral(": ") +
                                                 nn.next.first().title() + QStringLiteral(" · ") +
                                                 DateText::time(nn.next.first().start()));
    }
    return m;
}

QVariantMap LiveScreenState::osd() const {
    QVariantMap m;
    // A pending zap target takes the place of the tuned channel, so the display runs ahead of the
    // picture while the viewer zaps.
    const LiveGroupPtr g = zapTarget() ? zapTarget() : m_group;
    m.insert(QStringLiteral("shown"), bool(g));
    if (!g) return m;
    const QDateTime now = nowLocal();
    const NowAndNext nn = nowAndNext(guide(g.get()), now);
    m.insert(QStringLiteral("badge"), ::tr(QStringLiteral("live_badge")));
    // m_variant goes with the tuned channel, so its label would be wrong beside a zap target and
    // is left blank.
    m.insert(QStringLiteral("label"), m_variant && !zapTarget() ? m_variant->label : QString());
    QString cat = m_title;
    const int at = indexOfKey(g->key);
    // A negative index means the channel is not in the current list, and the category is then the
    // title alone. Index 4 in a list of 120 reads as 5 of 120.
    if (at >= 0)
        cat += QStringLiteral(" · ") +
               ::tr(QStringLiteral("n_of_m"), {{"n", QString::number(at + 1)}, {"m", QString::number(m_list.size())}});
    m.insert(QStringLiteral("category"), cat);
    m.insert(QStringLiteral("number"), pad2(g->first().num));
    m.insert(QStringLiteral("favourite"), m_env.prefs && m_env.prefs->isFavorite(QStringLiteral("live"), g->first().streamId));
    m.insert(QStringLiteral("name"), g->name);
    m.insert(QStringLiteral("icon"), g->icon);
    m.insert(QStringLiteral("initials"), channelInitials(g->name));
    m.insert(QStringLiteral("nowLabel"), ::tr(QStringLiteral("now")).toUpper());
    // Without a current programme the channel's name stands in, and "hasNow" tells the view which
    // of the two it got.
    m.insert(QStringLiteral("programme"), nn.now ? nn.now->title() : g->name);
    m.insert(QStringLiteral("hasNow"), bool(nn.now));
    if (nn.now) {
        m.insert(QStringLiteral("times"), times(*nn.now));
        m.insert(QStringLiteral("progress"), nn.now->progress(now));
        m.insert(QStringLiteral("left"),
                 ::tr(QStringLiteral("fl_quno_left"), {{"t", formatLeft(now.msecsTo(nn.now->end()))}}));
    }
    m.insert(QStringLiteral("hasNext"), !nn.next.isEmpty());
    if (!nn.next.isEmpty()) {
        m.insert(QStringLiteral("upNext"), ::tr(QStringLiteral("up_next")).toUpper() + QStringLiteral(" · ") +
                                               DateText::time(nn.next.first().start()));
        m.insert(QStringLiteral("nextTitle"), nn.next.first().title());
        m.insert(QStringLiteral("zapHint"), ::tr(QStringLiteral("fl_quno_zap_hint")));
    }
    m.insert(QStringLiteral("backTip"), ::tr(QStringLiteral("fl_back")));

    // The quality row, only while no zap is pending.
    const QList<LiveFamily> fams = zapTarget() ? QList<LiveFamily>() : families();
    const QString currentId = m_variant ? m_variant->stream.streamId : QString();
    const int current = LiveGroups::familyOf(fams, currentId);
    QVariantList chips;
    for (int i = 0; i < fams.size(); ++i) {
        QVariantList dots;
        // One dot for each source of the family, true for the one that is playing.
        for (const LiveVariantPtr &v : fams.at(i).variants) dots << (v->stream.streamId == currentId);
        QVariantMap c;
        c.insert(QStringLiteral("label"), fams.at(i).label);
        c.insert(QStringLiteral("dots"), dots);
        // osdSel() is a single index running over the chips and then the bar's buttons. "selected"
        // is where the viewer stands, "current" the family being watched; they can be different
        // chips.
        c.insert(QStringLiteral("selected"), i == osdSel());
        c.insert(QStringLiteral("current"), i == current);
        chips << c;
    }
    m.insert(QStringLiteral("families"), chips);
    m.insert(QStringLiteral("qualityLabel"), ::tr(QStringLiteral("quality")).toUpper());
    // With three families, a selection of 1 captions chip 1, while 4 (a button) or a negative
    // value falls back to the family being watched.
    const int captionFamily = (osdSel() >= 0 && osdSel() < fams.size()) ? osdSel() : current;
    QString caption, hint;
    // The range check also covers an empty list, as during a zap: caption and hint then stay
    // empty.
    if (captionFamily >= 0 && captionFamily < fams.size()) {
        const LiveFamily &f = fams.at(captionFamily);
        const int n = int(f.variants.size());
        // For the family being watched, a single source reads as being watched and several give
        // the position, counted from 1: index 1 of 3 becomes source 2 of 3.
        if (captionFamily == current) {
            if (n == 1) caption = f.label + QStringLiteral(" · ") + ::tr(QStringLiteral("qf_watching"));
            else
                caption = ::tr(QStringLiteral("qf_source_of"),
                               {{"f", f.label},
                                {"i", QString::number(LiveGroups::sourceIndex(f, currentId) + 1)},
                                {"n", QString::number(n)}});
            if (n > 1 && osdSel() >= 0) hint = ::tr(QStringLiteral("qf_next_source"));
        } else {
            // For another family the caption tells how many sources it has, and the hint offers to
            // switch to it.
            caption = n == 1 ? f.label : ::tr(QStringLiteral("qf_sources"), {{"f", f.label}, {"n", QString::number(n)}});
            hint = ::tr(QStringLiteral("qf_watch_in"), {{"f", f.label}});
        }
    }
    m.insert(QStringLiteral("caption"), caption);
    m.insert(QStringLiteral("hint"), hint);

    QVariantList bar;
    const QStringList acts = barActions();
    for (int i = 0; i < acts.size(); ++i) {
        // Buttons continue the chips' numbering: with three families the second button (i = 1) has
        // index 4. Changing this order means changing whatever moves osdSel().
        const int index = int(fams.size()) + i;
        QVariantMap b;
        b.insert(QStringLiteral("name"), acts.at(i));
        b.insert(QStringLiteral("index"), index);
        b.insert(QStringLiteral("selected"), index == osdSel());
        if (acts.at(i) == QLatin1String("fit")) {
            b.insert(QStringLiteral("icon"), QStringLiteral("aspect"));
            b.insert(QStringLiteral("label"), ::tr(QStringLiteral("fl_fit_label"),
                                                   {{"mode", ::tr(QStringLiteral("fl_fit_") + fitName(m_fit))}}));
        } else if (acts.at(i) == QLatin1String("ext")) {
            b.insert(QStringLiteral("icon"), QStringLiteral("devices"));
            b.insert(QStringLiteral("label"), ::tr(QStringLiteral("fl_ext_button")));
        } else {
            // Every action other than "fit" and "ext" becomes the resolution button. It reads as
            // automatic unless there is a player whose chosen track matches a fixed resolution
            // among its tracks.
            QString res = ::tr(QStringLiteral("fl_res_auto_short"));
            if (m_p) {
                const auto list = resolutionsOf(m_p->state().tracks);
                if (const auto cur = fixedResolution(m_p->state().track, list)) res = resolutionLabel(*cur);
            }
            b.insert(QStringLiteral("icon"), QStringLiteral("film"));
            b.insert(QStringLiteral("label"), ::tr(QStringLiteral("fl_resolution")) + QStringLiteral(": ") + res);
        }
        bar << b;
    }
    m.insert(QStringLiteral("bar"), bar);
    return m;
}
