#pragma once
// The television transport: drives one AVPlay controller per open, stamped
// with the open generation so that every answer, change or failure of an
// older open is dropped. Errors and completion are reported at most once per
// open; the screen is kept awake exactly while the controller plays; closing a
// controller never waits more than 3 s. Diagnostics lines go through diag().

#include "player/avplay.h"
#include "player/samsung_transport.h"
#include "player/screen_awake.h"

#include <QPointer>

class TizenSamsungTransport : public SamsungTransport {
    Q_OBJECT
public:
    static constexpr qint64 kCloseWaitMs = 3000;

    // Without a factory every open fails.
    explicit TizenSamsungTransport(AvPlayFactory factory = avPlayFactory());
    ~TizenSamsungTransport() override;

    QCoro::Task<> command(QString name, QVariantMap arguments) override;
    // Empty without a controller; the controller's own view, new for every controller.
    QQuickItem *buildView(QQuickItem *parent) override;
    QCoro::Task<> dispose() override;

    AvPlayController *controller() const { return m_controller.get(); }
    QString fit() const { return m_fit; }
    bool keptAwake() const { return m_awake.held(); }
    bool subtitlesSelected() const { return m_subtitlesSelected; }
    bool disposed() const { return m_disposed; }

signals:
    void controllerChanged();

private:
    QCoro::Task<> open(QVariantMap arguments);
    QCoro::Task<> close();
    QCoro::Task<> readTracks(std::shared_ptr<AvPlayController> controller, int gen);
    QCoro::Task<> applyFit(std::shared_ptr<AvPlayController> controller);
    void valueRule(AvPlayController *controller, int gen);
    void send(const QVariantMap &event);
    bool stale(int gen) const { return m_disposed || gen != m_gen; }

    AvPlayFactory m_factory;
    std::shared_ptr<AvPlayController> m_controller;
    QMetaObject::Connection m_changes;
    int m_gen = 0;
    bool m_disposed = false;
    bool m_eventsClosed = false;
    bool m_completionReported = false;
    bool m_errorReported = false;
    QString m_fit = QStringLiteral("contain");
    QList<AvPlayTrack> m_audio;
    QList<AvPlayTrack> m_text;
    bool m_subtitlesSelected = false;
    ScreenAwakeLease m_awake;
    QString m_lastState;
};

// The format hint of an address: ".m3u8" HLS, ".mpd" DASH, else none (by its lower-cased path).
AvPlayFormat avPlayFormatOf(const QString &url);
// Of the headers, only "cookie" and "user-agent" (any letter case), keys as given.
AvPlayHeaders avPlayHeadersOf(const QVariantMap &headers);
