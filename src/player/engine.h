#pragma once
// What the libmpv back end needs of an engine: options before start, property
// observation tagged by a group number, asynchronous property and command calls
// that complete on the main loop, events delivered on the main loop, and a
// teardown that blocks somewhere else. MpvEngine is the real one; FakeEngine
// stands in for it in tests.

#include <QString>
#include <QVariant>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

struct EngineEvent {
    enum class Kind { Property, Log, StartFile, EndFile, FileLoaded, Idle, Shutdown, Overflow };
    Kind kind = Kind::Property;
    quint64 group = 0;  // property events: the observation group
    QString name;       // property name
    QVariant value;     // property value; invalid when the property has none
    QString prefix, level, text;  // log messages
    qint64 entryId = -1;          // start and end of file
    int endReason = 0;            // mpv_end_file_reason
    int error = 0;
};

struct EngineReply {
    int error = 0;  // < 0: failed (an mpv error code)
    QVariant result;
};

class Engine {
public:
    using EventSink = std::function<void(const EngineEvent &)>;
    virtual ~Engine() = default;

    // Before initialize(); < 0 when the engine refuses the option.
    virtual int setOption(const QString &name, const QString &value) = 0;
    virtual bool initialize() = 0;
    virtual void requestLogMessages(const QString &level) = 0;
    virtual void observe(quint64 group, const QString &name) = 0;
    virtual void unobserve(quint64 group) = 0;

    virtual QCoro::Task<int> setProperty(QString name, QString value) = 0;
    // A list of texts, or a map of named arguments.
    virtual QCoro::Task<EngineReply> command(QVariant args) = 0;
    // None when the property can't be read.
    virtual QCoro::Task<std::optional<QVariant>> getProperty(QString name) = 0;
    // Blocks off the main loop; nothing is called on the engine afterwards.
    virtual QCoro::Task<> terminate() = 0;

    // The native handle (mpv_handle*), 0 for an engine without one.
    virtual quintptr nativeHandle() const = 0;

    void setEventSink(EventSink sink) { m_sink = std::move(sink); }

protected:
    void deliver(const EngineEvent &e) {
        if (m_sink) m_sink(e);
    }

private:
    EventSink m_sink;
};
