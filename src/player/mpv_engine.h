#pragma once
// The real engine: one libmpv handle. The wakeup callback only posts a drain to
// the main loop; the drain copies every waiting event out at once and then
// hands them on. Replies of asynchronous calls resume their callers there.

#include "player/engine.h"

#include <QHash>
#include <QObject>

#include <atomic>
#include <memory>

struct mpv_handle;
struct mpv_node;

class Latch;

class MpvEngine : public QObject, public Engine {
    Q_OBJECT
public:
    MpvEngine();
    // For a caller that has set the C numeric locale already (libmpv needs it):
    // setlocale is not safe to call beside other threads.
    struct LocaleSet {};
    explicit MpvEngine(LocaleSet);
    ~MpvEngine() override;

    int setOption(const QString &name, const QString &value) override;
    bool initialize() override;
    void requestLogMessages(const QString &level) override;
    void observe(quint64 group, const QString &name) override;
    void unobserve(quint64 group) override;
    QCoro::Task<int> setProperty(QString name, QString value) override;
    QCoro::Task<EngineReply> command(QVariant args) override;
    QCoro::Task<std::optional<QVariant>> getProperty(QString name) override;
    QCoro::Task<> terminate() override;
    // Blocks this thread until the engine is gone: for one that never played,
    // where no event loop is left to wait on (the end of the process).
    void terminateNow();
    quintptr nativeHandle() const override { return reinterpret_cast<quintptr>(m_handle); }

    static QVariant fromNode(const mpv_node &node);

private:
    struct Pending;
    void scheduleDrain();
    void drain();
    std::shared_ptr<Pending> newPending(quint64 &id);
    void failAllPending();

    mpv_handle *m_handle = nullptr;
    std::atomic<bool> m_drainScheduled{false};
    quint64 m_nextReply = 1;
    QHash<quint64, std::shared_ptr<Pending>> m_pending;
    static void wakeup(void *ctx);
};
