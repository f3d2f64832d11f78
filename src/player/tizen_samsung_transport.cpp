/*
 * Turns named commands into calls on one AVPlay controller at a time, and turns that controller's
 * value back into event maps for the listener. An open raises the generation number, closes the
 * previous controller, makes a new one through the factory, then initializes it, applies the fit,
 * seeks, plays and reads the tracks. Each step that resumes after a wait may find itself outdated,
 * so the generation is compared before results are stored or sent. The controllerChanged signal
 * keeps the view in step: it fires on both close and open, so the view host drops the old view
 * before the new controller's view is made.
 */
#include "player/tizen_samsung_transport.h"

#include "base/diag.h"
#include "base/tasks.h"
#include "player/arg_map.h"

#include <QQuickItem>
#include <QUrl>

AvPlayFactory &avPlayFactory() {
    static AvPlayFactory factory;
    return factory;
}

AvPlayFormat avPlayFormatOf(const QString &url) {
    const QUrl parsed(url);
    // The query is not part of the path, so "live.M3U8?t=1" still gives Hls, while "list?f=.m3u8"
    // gives None. An address that doesn't parse has an empty path and gives None too.
    const QString path = parsed.isValid() ? parsed.path().toLower() : QString();
    if (path.endsWith(QLatin1String(".m3u8"))) return AvPlayFormat::Hls;
    if (path.endsWith(QLatin1String(".mpd"))) return AvPlayFormat::Dash;
    return AvPlayFormat::None;
}

AvPlayHeaders avPlayHeadersOf(const QVariantMap &headers) {
    AvPlayHeaders out;
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) {
        const QString key = it.key().toLower();
        // Map keys differ by letter case, so "Cookie" and "cookie" can both be present, and then
        // both are passed on.
        if (key == QLatin1String("cookie") || key == QLatin1String("user-agent")) out.append({it.key(), it.value().toString()});
    }
    return out;
}

namespace {
QString hintName(AvPlayFormat f) {
    switch (f) {
    case AvPlayFormat::Hls: return QStringLiteral("hls");
    case AvPlayFormat::Dash: return QStringLiteral("dash");
    case AvPlayFormat::None: break;
    }
    return QStringLiteral("-");
}

QString sizeText(const QSizeF &s) { return QStringLiteral("%1x%2").arg(qRound(s.width())).arg(qRound(s.height())); }
QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

QVariantList trackList(const QList<AvPlayTrack> &tracks) {
    QVariantList out;
    for (const auto &t : tracks)
        out.append(argMap(QStringLiteral("id"), t.number, QStringLiteral("title"), QVariant(), QStringLiteral("language"),
                          t.language));
    return out;
}

// Goes through text so that 2, "2" and " 2 " all find track 2. A missing id or a word such as
// "auto" is no number and gives null. The result points into the given list and is valid only
// until that list changes.
const AvPlayTrack *findTrack(const QList<AvPlayTrack> &tracks, const QVariant &id) {
    bool ok = false;
    const int number = id.toString().trimmed().toInt(&ok);
    if (!ok) return nullptr;
    for (const auto &t : tracks)
        if (t.number == number) return &t;
    return nullptr;
}

// Follows the transport's controller: empty without one, the controller's
// view (a new one for every controller) with one; always its parent's size.
class AvPlayViewHost final : public QQuickItem {
public:
    AvPlayViewHost(TizenSamsungTransport *transport, QQuickItem *parent) : QQuickItem(parent), m_transport(transport) {
        if (parent) {
            // Reads the parent when the signal comes rather than capturing it, so a host that has
            // lost its parent keeps its size.
            auto fill = [this] { fitTo(parentItem()); };
            connect(parent, &QQuickItem::widthChanged, this, fill);
            connect(parent, &QQuickItem::heightChanged, this, fill);
            fitTo(parent);
        }
        connect(transport, &TizenSamsungTransport::controllerChanged, this, [this] { rebuild(); });
        rebuild();
    }

private:
    void fitTo(QQuickItem *p) {
        if (!p) return;
        setSize(p->size());
        if (m_view) m_view->setSize(size());
    }
    void rebuild() {
        AvPlayController *c = m_transport ? m_transport->controller() : nullptr;
        // m_for turns null by itself when its controller is destroyed. With no controller now
        // either, the two are equal although the old view may still stand, so the early return
        // also requires that no view is left.
        if (c == m_for && (c || !m_view)) return;
        delete m_view;
        m_view = nullptr;
        m_for = c;
        if (c) {
            m_view = c->createView(this);
            if (m_view) {
                m_view->setSize(size());
                m_view->setActiveFocusOnTab(false);
            }
        }
    }
    QPointer<TizenSamsungTransport> m_transport;
    QPointer<AvPlayController> m_for;
    QPointer<QQuickItem> m_view;
};
} // namespace

TizenSamsungTransport::TizenSamsungTransport(AvPlayFactory factory) : m_factory(std::move(factory)) {}
// Cut before the members are destroyed, so that a late change of the controller can't run
// valueRule on a half-destroyed transport.
TizenSamsungTransport::~TizenSamsungTransport() { disconnect(m_changes); }

QQuickItem *TizenSamsungTransport::buildView(QQuickItem *parent) { return new AvPlayViewHost(this, parent); }

void TizenSamsungTransport::send(const QVariantMap &event) {
    // The parameter hides the signal of the same name, hence this->.
    if (!m_eventsClosed) emit this->event(event);
}

// The arguments are taken by value because the coroutine can outlive the caller's own copies.
// After dispose every command is ignored without an error.
QCoro::Task<> TizenSamsungTransport::command(QString name, QVariantMap a) {
    if (m_disposed) co_return;
    if (name == QLatin1String("open")) {
        co_await open(std::move(a));
        co_return;
    }
    if (name == QLatin1String("stop")) {
        // Raised before the close so that an open still under way finds itself stale and sends
        // nothing more.
        ++m_gen;
        co_await close();
        co_return;
    }
    if (name == QLatin1String("fit")) {
        // Kept even without a controller: open() applies the stored fit once its controller is
        // initialized.
        m_fit = a.value(QStringLiteral("fit"), QStringLiteral("contain")).toString();
        if (m_controller && m_controller->value().initialized) co_await applyFit(m_controller);
        co_return;
    }
    if (name == QLatin1String("layout")) co_return;
    // This copy keeps the controller alive through the awaits below, even if a stop or a new open
    // takes it out of m_controller meanwhile.
    auto c = m_controller;
    if (!c) co_return;
    if (name == QLatin1String("play")) {
        co_await c->play();
    } else if (name == QLatin1String("pause")) {
        co_await c->pause();
    } else if (name == QLatin1String("seek")) {
        const qint64 ms = a.value(QStringLiteral("positionMs"), 0).toLongLong();
        co_await c->seekTo(ms);
    } else if (name == QLatin1String("volume")) {
        // Percent to a 0 to 1 scale: 50 gives 0.5, 150 is held at 1.0, and a missing volume means
        // full.
        const double v = qBound(0.0, a.value(QStringLiteral("volume"), 100).toDouble() / 100.0, 1.0);
        co_await c->setVolume(v);
    } else if (name == QLatin1String("rate")) {
        const double rate = a.value(QStringLiteral("rate"), 1).toDouble();
        co_await c->setSpeed(rate);
    } else if (name == QLatin1String("audio")) {
        if (const AvPlayTrack *t = findTrack(m_audio, a.value(QStringLiteral("id")))) {
            // t points into m_audio, which an open can clear while this command is suspended, so
            // the number is copied first.
            const int number = t->number;
            co_await c->selectAudioTrack(number);
        }
    } else if (name == QLatin1String("subtitle")) {
        const AvPlayTrack *t = findTrack(m_text, a.value(QStringLiteral("id")));
        // Off during the switch, so valueRule sends no captions until the new track is selected.
        // An id that matches no track leaves it off, which is how subtitles are turned off.
        m_subtitlesSelected = false;
        if (t) {
            const int number = t->number;
            co_await c->selectTextTrack(number);
            m_subtitlesSelected = true;
        }
        // An empty list removes the lines still on the screen from the previous track.
        const QVariantMap cleared = argMap(QStringLiteral("type"), QStringLiteral("subtitle"), QStringLiteral("lines"),
                                           QVariantList());
        send(cleared);
    }
}

QCoro::Task<> TizenSamsungTransport::open(QVariantMap a) {
    const int gen = ++m_gen;
    co_await close();
    // The close may take up to kCloseWaitMs. If a second open arrives meanwhile, m_gen goes from 1
    // to 2, and the first, holding 1, ends here without making a controller.
    if (stale(gen)) co_return;
    const QString url = a.value(QStringLiteral("url")).toString();
    const AvPlayHeaders headers = avPlayHeadersOf(a.value(QStringLiteral("headers")).toMap());
    const AvPlayFormat format = avPlayFormatOf(url);
    // Thrown outside the try block below, so this leaves through command() as an exception and not
    // as an "open_failed" event.
    if (!m_factory) throw std::runtime_error("no AVPlay controller on this device");
    std::shared_ptr<AvPlayController> c = m_factory(url, format, headers);
    if (!c) throw std::runtime_error("AVPlay controller not made");
    m_controller = c;
    // Reset before the change signal is connected, so the new controller's first change starts
    // with clean once-per-open flags.
    m_completionReported = m_errorReported = m_subtitlesSelected = false;
    m_audio.clear();
    m_text.clear();
    // The connection gets a plain pointer: a shared one held by the controller's own connection
    // would keep the controller alive.
    AvPlayController *raw = c.get();
    m_changes = connect(raw, &AvPlayController::changed, this, [this, raw, gen] { valueRule(raw, gen); });
    emit controllerChanged();
    QStringList keys;
    // Only the header names are logged, not their values.
    for (const auto &h : headers) keys.append(h.first);
    diag(QStringLiteral("avplay open ") + url + QStringLiteral(" hint=") + hintName(format) + QStringLiteral(" headers=[") +
         keys.join(QStringLiteral(", ")) + u']');
    QString failure;
    try {
        co_await c->initialize();
        diag(QStringLiteral("avplay init ok size=") + sizeText(c->value().size) + QStringLiteral(" dur=") +
             QString::number(c->value().durationMs));
        if (stale(gen)) co_return;
        co_await applyFit(c);
        const qint64 startMs = a.value(QStringLiteral("startMs"), 0).toLongLong();
        // Sought before play so that playback begins at the wanted position; zero or less starts
        // without a seek.
        if (startMs > 0) co_await c->seekTo(startMs);
        if (a.value(QStringLiteral("play"), true).toBool()) co_await c->play();
        co_await readTracks(c, gen);
        // Sends the state once even if no change signal has come since initialization.
        valueRule(raw, gen);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (failure.isNull()) co_return;
    diag(QStringLiteral("avplay open falhou: ") + failure);
    // valueRule may already have reported an error for this open, and a replaced open must stay
    // silent.
    if (!stale(gen) && !m_errorReported) {
        m_errorReported = true;
        const QVariantMap error =
            argMap(QStringLiteral("type"), QStringLiteral("error"), QStringLiteral("message"), QStringLiteral("open_failed"));
        send(error);
    }
}

void TizenSamsungTransport::valueRule(AvPlayController *c, int gen) {
    // The pointer is compared as well as the generation, because close() empties m_controller
    // while its old controller may still be finishing.
    if (stale(gen) || c != m_controller.get()) return;
    const AvPlayValue &v = c->value();
    if (!v.errorDescription.isEmpty()) {
        if (!m_errorReported) {
            diag(QStringLiteral("avplay erro: ") + v.errorDescription);
            m_errorReported = true;
            send(argMap(QStringLiteral("type"), QStringLiteral("error"), QStringLiteral("message"),
                        QStringLiteral("playback_error")));
        }
        // While the value carries an error, no state, subtitle or completion event is sent.
        return;
    }
    const QString stateText = flag(v.initialized) + u'/' + flag(v.playing) + u'/' + flag(v.buffering);
    // Logged only when one of the three flags changes, so plain position updates add no lines.
    if (stateText != m_lastState) {
        m_lastState = stateText;
        diag(QStringLiteral("avplay estado init/play/buffer=") + stateText + QStringLiteral(" pos=") +
             QString::number(v.positionMs));
    }
    m_awake.set(v.playing);
    // A duration below 1 goes out as 0, for example -1. Until the controller is initialized the
    // event says buffering and not ready, whatever the controller's own buffering flag says.
    send(argMap(QStringLiteral("type"), QStringLiteral("state"), QStringLiteral("position"), v.positionMs,
                QStringLiteral("duration"), v.durationMs < 1 ? qint64(0) : v.durationMs, QStringLiteral("playing"),
                v.playing, QStringLiteral("buffering"), v.buffering || !v.initialized, QStringLiteral("width"),
                qRound(v.size.width()), QStringLiteral("height"), qRound(v.size.height()), QStringLiteral("ready"),
                v.initialized));
    if (m_subtitlesSelected) {
        QVariantList lines;
        for (const auto &line : v.captions)
            if (!line.isEmpty()) lines.append(line);
        // Sent with every change, also with an empty list, which clears the caption shown before.
        send(argMap(QStringLiteral("type"), QStringLiteral("subtitle"), QStringLiteral("lines"), lines));
    }
    // The value can stay completed over many changes; the flag lets one event through until the
    // next open resets it.
    if (v.completed && !m_completionReported) {
        m_completionReported = true;
        send(argMap(QStringLiteral("type"), QStringLiteral("complete")));
    }
}

// A failure here is swallowed, so a stream whose tracks can't be read still plays. The lists then
// stay empty, as open() left them, and no "tracks" event is sent.
QCoro::Task<> TizenSamsungTransport::readTracks(std::shared_ptr<AvPlayController> c, int gen) {
    try {
        QList<AvPlayTrack> audio = co_await c->audioTracks();
        QList<AvPlayTrack> text = co_await c->textTracks();
        if (stale(gen)) co_return;
        m_audio = audio;
        m_text = text;
        send(argMap(QStringLiteral("type"), QStringLiteral("tracks"), QStringLiteral("audio"), trackList(audio),
                    QStringLiteral("subtitle"), trackList(text)));
    } catch (...) {
    }
}

QCoro::Task<> TizenSamsungTransport::applyFit(std::shared_ptr<AvPlayController> c) {
    // Every name other than "contain" gives FullScreen. A refused mode is ignored so that it can't
    // make the open fail.
    const AvPlayDisplay mode = m_fit == QLatin1String("contain") ? AvPlayDisplay::LetterBox : AvPlayDisplay::FullScreen;
    try {
        co_await c->setDisplayMode(mode);
    } catch (...) {
    }
}

QCoro::Task<> TizenSamsungTransport::close() {
    // Taken out first: when controllerChanged fires, controller() is already null, so the view is
    // deleted before its controller is disposed. A second close during the wait finds nothing to
    // dispose.
    std::shared_ptr<AvPlayController> old = std::move(m_controller);
    m_controller.reset();
    disconnect(m_changes);
    emit controllerChanged();
    m_awake.set(false);
    if (!old) co_return;
    try {
        auto disposing = old->dispose();
        // Errors and a passed deadline are both let go, so that a stuck controller can't block the
        // next open.
        co_await firstOrDeadline(std::move(disposing), kCloseWaitMs);
    } catch (...) {
    }
}

QCoro::Task<> TizenSamsungTransport::dispose() {
    if (m_disposed) co_return;
    ++m_gen;
    // Held back until the flags below are set, so the transport ends disposed even when closing
    // throws.
    std::exception_ptr failure;
    try {
        co_await close();
    } catch (...) {
        failure = std::current_exception();
    }
    m_disposed = true;
    // Fired after m_disposed is set, so that listeners reading disposed() see the final state.
    emit controllerChanged();
    m_eventsClosed = true;
    if (failure) std::rethrow_exception(failure);
}
