/*
 * Turns keys, taps and Back into the state of the full screen, and asks the host for whatever
 * touches channels or playback. Work that waits sits in three one-shot timers: one tunes to
 * m_zapTarget, one hides the display and one commits the typed number. A pending m_zapTarget and
 * the selection in m_osdSel decide what the arrows, OK and Back do. Views learn of a new state
 * through changed.
 */
#include "screens/live/live_fullscreen.h"

#include "ui/kit/tv_keys.h"

#include <QPointer>

#include <algorithm>

namespace {
bool isOkKey(int key) { return key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter; }
} // namespace

LiveFullscreen::LiveFullscreen(LiveFullscreenHost *host, QObject *parent) : QObject(parent), m_host(host) {}

void LiveFullscreen::stop() {
    m_stopped = true;
    m_zapDebounce.reset();
    m_osdTimer.reset();
    m_digitTimer.reset();
}

void LiveFullscreen::enterFull() {
    if (m_stopped) return;
    m_host->fullscreenSwitched(true);
    m_fullscreen = true;
    m_osdSel = -1;
    // The key node first: the browse page is disabled by the change below, and a
    // row losing the focus then would report back while the view is still
    // applying it.
    emit focusKeyNodeRequested();
    emit changed();
    showOsd();
}

void LiveFullscreen::exitFull() {
    if (m_stopped) return;
    m_host->fullscreenSwitched(false);
    m_osdTimer.reset();
    // A zap still waiting would otherwise tune after the viewer has gone back to the list.
    cancelZap();
    m_fullscreen = m_osdShown = false;
    m_osdSel = -1;
    emit changed();
    // The focus waits for the next frame, so that the page has taken in the change just reported.
    const LiveGroupPtr g = m_host->playingGroup();
    QPointer<LiveFullscreen> self(this);
    Clock::get().afterNextFrame([self, g] {
        if (!self || self->m_stopped) return;
        const QList<LiveGroupPtr> &list = self->m_host->keyList();
        // Compared by key, so another object for the same channel still counts. The playing
        // channel may be absent from the chosen category's list, and then there is no row to
        // focus.
        const bool listed = g && std::any_of(list.begin(), list.end(), [&](const LiveGroupPtr &x) { return x->key == g->key; });
        if (listed) self->m_host->focusRow(g);
        else emit self->focusSomethingRequested();
    }, this);
}

void LiveFullscreen::showOsd() {
    m_osdShown = true;
    armOsd();
    emit changed();
}

void LiveFullscreen::armOsd() {
    // The new timer takes the place of the old one, so each call gives the display its full time
    // again.
    m_osdTimer = Clock::get().singleShot(kOsdHideMs, [this] {
        m_osdShown = false;
        m_osdSel = -1;
        emit changed();
    }, this);
}

bool LiveFullscreen::handleBack() {
    if (m_stopped) return true;
    // Back goes one step at a time: a selection is cleared first, then full screen is left, then a
    // focused row gives way to the categories. Only with none of these left may the route close.
    if (!m_fullscreen && !m_host->rowHasFocus()) return true;
    if (!m_fullscreen) m_host->backToCategories();
    else if (m_osdSel < 0) exitFull();
    else {
        m_osdSel = -1;
        emit changed();
        armOsd();
    }
    return false;
}

void LiveFullscreen::tapStage() {
    if (m_fullscreen) {
        if (m_osdShown) {
            m_osdTimer.reset();
            m_osdShown = false;
            m_osdSel = -1;
            emit changed();
        } else {
            showOsd();
        }
    } else if (m_host->playingGroup()) {
        enterFull();
    }
}

std::optional<int> LiveFullscreen::digitOf(int key) {
    // Qt numbers the digit keys in a row, so Key_7 - Key_0 is 7.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key - Qt::Key_0;
    return std::nullopt;
}

bool LiveFullscreen::onKey(int key, bool inTextField) {
    if (m_stopped) return false;
    if (key == Qt::Key_MediaStop) {
        // Keeps a waiting zap from tuning while the screen closes.
        cancelZap();
        emit closeRequested();
        return true;
    }
    const auto digit = digitOf(key);
    if (!m_fullscreen) {
        // Outside full screen the digits may belong to someone else, so the key is reported as not
        // handled unless every condition for number entry holds.
        if (!digit || inTextField || !TvKeys::modoControle() || m_host->keyList().isEmpty()) return false;
        typeDigit(*digit);
        return true;
    }
    if (digit) {
        typeDigit(*digit);
        return true;
    }
    if (key == Qt::Key_Up || key == Qt::Key_ChannelUp) {
        zap(1);
        return true;
    }
    if (key == Qt::Key_Down || key == Qt::Key_ChannelDown) {
        zap(-1);
        return true;
    }
    const bool ok = isOkKey(key);
    const bool lr = key == Qt::Key_Left || key == Qt::Key_Right;
    // While a zap waits, the row still describes the channel being left, so these keys are
    // swallowed rather than applied to it.
    if ((lr || ok) && m_zapTarget) return true;
    if (!lr && !ok) return false;
    const LiveOsdRow row = m_host->osdRow();
    const int fams = row.families;
    const int acts = int(row.actions.size());
    if (lr) {
        // The first arrow only lands on the playing family, and later ones move. With 3 families,
        // 2 actions and family 1 playing, Right gives 1, 2, 3, 4 and then stays at 4.
        if (m_osdSel < 0) m_osdSel = row.playingFamily >= 0 ? row.playingFamily : 0;
        else m_osdSel = std::clamp(m_osdSel + (key == Qt::Key_Right ? 1 : -1), 0, fams + acts - 1);
        showOsd();
        return true;
    }
    // Actions follow the families in one numbering: with 3 families, selection 4 is action 1.
    if (m_osdSel >= fams && m_osdSel - fams < acts) {
        m_host->runBarAction(row.actions.at(m_osdSel - fams));
    } else if (m_osdSel >= 0 && m_osdSel < fams) {
        m_host->pickFamily(m_osdSel);
    } else if (row.error) {
        m_host->retryChannel();
        showOsd();
    } else if (m_osdShown) {
        m_osdSel = fams == 0 ? 0 : (row.playingFamily >= 0 ? row.playingFamily : 0);
        emit changed();
        armOsd();
    } else {
        showOsd();
    }
    return true;
}

void LiveFullscreen::zap(int step) {
    // Steps on from the waiting target, so quick presses add up: from row 2, two steps forward
    // lead to row 4 with one tune.
    const LiveGroupPtr ref = m_zapTarget ? m_zapTarget : m_host->playingGroup();
    const QList<LiveGroupPtr> &list = m_host->keyList();
    if (!ref || list.isEmpty()) return;
    const auto it = std::find_if(list.begin(), list.end(), [&](const LiveGroupPtr &g) { return g->key == ref->key; });
    const int n = int(list.size());
    const int i = it == list.end() ? -1 : int(it - list.begin());
    // Wraps at both ends: with 5 channels, a step of -1 from row 0 gives (-1 % 5 + 5) % 5 = 4. A
    // channel that is not in the list leads to the first row.
    const LiveGroupPtr target = i < 0 ? list.first() : list.at(((i + step) % n + n) % n);
    m_zapDebounce.reset();
    m_zapTarget = target;
    m_osdSel = -1;
    m_host->wantGuide(*target);
    m_zapDebounce = Clock::get().singleShot(kZapDelayMs, [this, target] {
        if (m_zapTarget != target) return;
        m_host->tune(target);
        showOsd();
    }, this);
    showOsd();
}

void LiveFullscreen::cancelZap() {
    m_zapDebounce.reset();
    if (m_zapTarget) {
        m_zapTarget.reset();
        emit changed();
    }
}

void LiveFullscreen::dropZap() {
    m_zapDebounce.reset();
    m_zapTarget.reset();
}

void LiveFullscreen::typeDigit(int digit) {
    // A number cannot start with zero: typing 0 and then 5 leaves "5".
    if (digit == 0 && m_digits.isEmpty()) return;
    m_digits += QString::number(digit);
    emit changed();
    // Each digit starts the wait again, so 1 and 2 typed in quick succession are committed as
    // "12".
    m_digitTimer = Clock::get().singleShot(kDigitCommitMs, [this] { commitDigits(); }, this);
}

void LiveFullscreen::commitDigits() {
    // Taken out before the search, so the next digit starts a new number.
    const QString typed = m_digits;
    m_digits.clear();
    emit changed();
    // A copy: tuning may rebuild the list.
    const QList<LiveGroupPtr> list = m_host->keyList();
    for (const LiveGroupPtr &g : list) {
        // A group answers to the number of any of its variants, and the first group in list order
        // wins.
        bool match = g->first().num == typed;
        for (const LiveVariantPtr &v : g->variants)
            if (v->stream.num == typed) match = true;
        if (!match) continue;
        if (m_fullscreen) {
            m_host->tune(g);
            showOsd();
        } else {
            m_host->focusRow(g);
        }
        return;
    }
    emit channelNotFound();
}
