#pragma once
// The wait that background catalogue work goes through: it ends when no video
// screen is open and the remote has been idle for 1.2 s. The key handling feeds
// it every key or pointer input, the screens the count of open video screens.

#include <QObject>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

class Latch;

class IdleGate : public QObject {
    Q_OBJECT
    Q_PROPERTY(int videoScreens READ videoScreens WRITE setVideoScreens NOTIFY videoScreensChanged)
public:
    static constexpr qint64 kKeysIdleMs = 1200;
    // Sleeps overshoot a little so the next look finds the remote idle.
    static constexpr qint64 kSlackMs = 20;

    explicit IdleGate(QObject *parent = nullptr);
    // Pending waits end when the gate goes away.
    ~IdleGate() override;

    // A key or pointer input happened now.
    void noteKey();
    // Replaces noteKey() as the source of "time since the last input" (ms); a
    // key handler that keeps its own stamp installs itself here.
    void setSinceLastKey(std::function<qint64()> source);
    // Milliseconds since the last input; very large when there was none.
    qint64 sinceLastKey() const;

    int videoScreens() const { return m_videoScreens; }
    void setVideoScreens(int count);
    void addVideoScreen() { setVideoScreens(m_videoScreens + 1); }
    void removeVideoScreen() { setVideoScreens(m_videoScreens - 1); }

    // Completes when no video screen is open and the remote has been idle for 1.2 s.
    QCoro::Task<> waitNoVideoKeysIdle();
    // Completes when the remote has been idle for 1.2 s.
    QCoro::Task<> waitKeysIdle();

    // The routine catalogue loading installs as its gate. It holds the gate
    // weakly: once the gate is gone the wait ends at once.
    std::function<QCoro::Task<>()> asGate();

signals:
    void videoScreensChanged(int count);

private:
    QCoro::Task<> waitNoVideo();

    int m_videoScreens = 0;
    qint64 m_lastKeyMono = 0;
    bool m_anyKey = false;
    std::function<qint64()> m_sinceLastKey;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<std::weak_ptr<Latch>> m_videoWaits;
};
