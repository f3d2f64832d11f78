/*
 * Drives libmpv through its client API and brings its answers back to the main loop. An
 * asynchronous call registers a Pending under a fresh id, hands mpv that id and waits on the
 * latch. When mpv has something to tell, its wakeup callback queues drain(), which empties mpv's
 * event queue, completes calls by their id and delivers the rest to the event sink. A null
 * m_handle means there is no engine, and calls then fail or do nothing. Both terminate functions
 * clear the handle first, then the callback, then fail the waiting calls, and destroy the engine
 * last.
 */
#include "player/mpv_engine.h"

#include "base/latch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <mpv/client.h>

#include <clocale>
#include <thread>
#include <utility>
#include <vector>

// Shared by the waiting coroutine and m_pending, so it outlives its removal from the table. The
// reply must be written before the latch is set, because the waiter reads it as soon as it
// resumes.
struct MpvEngine::Pending {
    Latch latch;
    EngineReply reply;
};

namespace {
// Owns the memory of an mpv_node tree built from a QVariant.
struct NodeBuilder {
    // Nodes point straight into these objects. Each sits behind its own unique_ptr, so its address
    // stays put when an outer vector grows. The builder must live for as long as the node is in
    // use.
    std::vector<std::unique_ptr<QByteArray>> strings;
    std::vector<std::unique_ptr<mpv_node_list>> lists;
    std::vector<std::unique_ptr<std::vector<mpv_node>>> values;
    std::vector<std::unique_ptr<std::vector<char *>>> keys;

    char *str(const QString &s) {
        strings.push_back(std::make_unique<QByteArray>(s.toUtf8()));
        return strings.back()->data();
    }

    // Recurses through lists and maps. Types without a case of their own are sent as text, so an
    // invalid QVariant becomes an empty string.
    mpv_node build(const QVariant &v) {
        mpv_node n{};
        switch (v.typeId()) {
        case QMetaType::Bool:
            n.format = MPV_FORMAT_FLAG;
            n.u.flag = v.toBool() ? 1 : 0;
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            n.format = MPV_FORMAT_INT64;
            n.u.int64 = v.toLongLong();
            break;
        case QMetaType::Double:
            n.format = MPV_FORMAT_DOUBLE;
            n.u.double_ = v.toDouble();
            break;
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            const QVariantList list = v.toList();
            auto vals = std::make_unique<std::vector<mpv_node>>();
            // The children are all added before data() is taken below: a later push_back could
            // move the array and leave l->values dangling.
            for (const auto &item : list) vals->push_back(build(item));
            auto l = std::make_unique<mpv_node_list>();
            l->num = int(vals->size());
            l->values = vals->data();
            l->keys = nullptr;
            n.format = MPV_FORMAT_NODE_ARRAY;
            n.u.list = l.get();
            values.push_back(std::move(vals));
            lists.push_back(std::move(l));
            break;
        }
        case QMetaType::QVariantMap: {
            const QVariantMap map = v.toMap();
            auto vals = std::make_unique<std::vector<mpv_node>>();
            auto ks = std::make_unique<std::vector<char *>>();
            for (auto it = map.begin(); it != map.end(); ++it) {
                // Key and value are pushed in the same round, since mpv pairs keys[i] with
                // values[i].
                ks->push_back(str(it.key()));
                vals->push_back(build(it.value()));
            }
            auto l = std::make_unique<mpv_node_list>();
            l->num = int(vals->size());
            l->values = vals->data();
            l->keys = ks->data();
            n.format = MPV_FORMAT_NODE_MAP;
            n.u.list = l.get();
            values.push_back(std::move(vals));
            keys.push_back(std::move(ks));
            lists.push_back(std::move(l));
            break;
        }
        default:
            n.format = MPV_FORMAT_STRING;
            n.u.string = str(v.toString());
            break;
        }
        return n;
    }
};
} // namespace

// Makes a deep copy, so the result stays valid once mpv reuses or frees the node. Formats not
// listed, among them MPV_FORMAT_NONE, give an invalid QVariant.
QVariant MpvEngine::fromNode(const mpv_node &node) {
    switch (node.format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
        return bool(node.u.flag);
    case MPV_FORMAT_INT64:
        return qint64(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i) list.append(fromNode(node.u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), fromNode(node.u.list->values[i]));
        return map;
    }
    default:
        return {};
    }
}

// Leaves the locale alone, unlike the constructor below: LC_NUMERIC must already be "C" when this
// one is used.
MpvEngine::MpvEngine(LocaleSet) { m_handle = mpv_create(); }

MpvEngine::MpvEngine() {
    // libmpv parses numbers with the C library: it refuses to start otherwise.
    std::setlocale(LC_NUMERIC, "C");
    // mpv_create() may return null; the other methods check for that, and initialize() then
    // answers false.
    m_handle = mpv_create();
}

MpvEngine::~MpvEngine() {
    failAllPending();
    if (m_handle) {
        // Not disposed by its owner: tear down without blocking the loop.
        mpv_handle *h = m_handle;
        m_handle = nullptr;
        // The callback's context is this object, so it has to be unhooked before the object goes.
        // The thread below captures the handle alone for the same reason.
        mpv_set_wakeup_callback(h, nullptr, nullptr);
        std::thread([h] { mpv_terminate_destroy(h); }).detach();
    }
}

int MpvEngine::setOption(const QString &name, const QString &value) {
    if (!m_handle) return MPV_ERROR_UNINITIALIZED;
    return mpv_set_option_string(m_handle, name.toUtf8().constData(), value.toUtf8().constData());
}

bool MpvEngine::initialize() {
    if (!m_handle) return false;
    if (mpv_initialize(m_handle) < 0) return false;
    mpv_set_wakeup_callback(m_handle, &MpvEngine::wakeup, this);
    return true;
}

void MpvEngine::requestLogMessages(const QString &level) {
    if (m_handle) mpv_request_log_messages(m_handle, level.toUtf8().constData());
}

void MpvEngine::observe(quint64 group, const QString &name) {
    // The group travels as mpv's reply_userdata and comes back with each change, and unobserve()
    // removes by it whatever was observed under that number. The node format lets a property
    // arrive in its own type, such as flag, number or list.
    if (m_handle) mpv_observe_property(m_handle, group, name.toUtf8().constData(), MPV_FORMAT_NODE);
}

void MpvEngine::unobserve(quint64 group) {
    if (m_handle) mpv_unobserve_property(m_handle, group);
}

std::shared_ptr<MpvEngine::Pending> MpvEngine::newPending(quint64 &id) {
    // One counter serves all three kinds of call, so drain() can find the waiter by the id alone.
    id = m_nextReply++;
    auto p = std::make_shared<Pending>();
    m_pending.insert(id, p);
    return p;
}

QCoro::Task<int> MpvEngine::setProperty(QString name, QString value) {
    if (!m_handle) co_return MPV_ERROR_UNINITIALIZED;
    quint64 id = 0;
    auto p = newPending(id);
    QByteArray v = value.toUtf8();
    char *data = v.data();
    // For MPV_FORMAT_STRING mpv expects the address of a char pointer, hence &data and not data.
    const int rc = mpv_set_property_async(m_handle, id, name.toUtf8().constData(), MPV_FORMAT_STRING, &data);
    if (rc < 0) {
        // A call refused at once never gets a reply event, so its entry would stay in the table
        // and waiting on the latch would only end at teardown.
        m_pending.remove(id);
        co_return rc;
    }
    // After the wait only p is used, not the engine: failAllPending() may resume this from the
    // destructor. The same holds for command() and getProperty().
    co_await p->latch;
    co_return p->reply.error;
}

QCoro::Task<EngineReply> MpvEngine::command(QVariant args) {
    if (!m_handle) co_return EngineReply{MPV_ERROR_UNINITIALIZED, {}};
    quint64 id = 0;
    auto p = newPending(id);
    NodeBuilder b;
    mpv_node node = b.build(args);
    const int rc = mpv_command_node_async(m_handle, id, &node);
    if (rc < 0) {
        m_pending.remove(id);
        co_return EngineReply{rc, {}};
    }
    co_await p->latch;
    co_return p->reply;
}

QCoro::Task<std::optional<QVariant>> MpvEngine::getProperty(QString name) {
    if (!m_handle) co_return std::nullopt;
    quint64 id = 0;
    auto p = newPending(id);
    const int rc = mpv_get_property_async(m_handle, id, name.toUtf8().constData(), MPV_FORMAT_NODE);
    if (rc < 0) {
        m_pending.remove(id);
        co_return std::nullopt;
    }
    co_await p->latch;
    // A failed read and a property without a value look the same to the caller.
    if (p->reply.error < 0 || !p->reply.result.isValid()) co_return std::nullopt;
    co_return p->reply.result;
}

QCoro::Task<> MpvEngine::terminate() {
    if (!m_handle) co_return;
    mpv_handle *h = m_handle;
    // Cleared before the waiting calls are failed, so a flow resumed by that which calls the
    // engine again is turned away at once. A second terminate() also returns here without waiting
    // for the first teardown.
    m_handle = nullptr;
    mpv_set_wakeup_callback(h, nullptr, nullptr);
    failAllPending();
    // The teardown blocks until the engine's threads are gone: not on the main loop.
    auto done = std::make_shared<Latch>();
    // The latch is set through a queued call because its waiter must resume on the latch's own
    // thread, not on this one. The raw pointer is taken first: `done` is moved into the lambda
    // within the same call, and the order in which arguments are evaluated isn't fixed.
    std::thread([h, done]() mutable {
        mpv_terminate_destroy(h);
        Latch *latch = done.get();
        QMetaObject::invokeMethod(latch, [done = std::move(done)] { done->set(); }, Qt::QueuedConnection);
    }).detach();
    co_await *done;
}

// Takes the same steps as terminate(), but blocks the calling thread until the engine is gone.
void MpvEngine::terminateNow() {
    if (!m_handle) return;
    mpv_handle *h = std::exchange(m_handle, nullptr);
    mpv_set_wakeup_callback(h, nullptr, nullptr);
    failAllPending();
    mpv_terminate_destroy(h);
}

void MpvEngine::failAllPending() {
    // Setting a latch may resume a flow that changes m_pending, so the loop runs over a table of
    // its own.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto &p : pending) {
        p->reply.error = MPV_ERROR_UNINITIALIZED;
        p->latch.set();
    }
}

void MpvEngine::wakeup(void *ctx) {
    // Any thread; may not call into mpv.
    static_cast<MpvEngine *>(ctx)->scheduleDrain();
}

void MpvEngine::scheduleDrain() {
    // exchange() returns the old value: true means a drain is already queued and will pick up this
    // event too. Five wakeups before it runs make one drain.
    if (m_drainScheduled.exchange(true)) return;
    QMetaObject::invokeMethod(this, &MpvEngine::drain, Qt::QueuedConnection);
}

void MpvEngine::drain() {
    // Reset before the queue is read. An event that arrives during the loop then queues another
    // drain; resetting afterwards could swallow its wakeup and leave the event lying there.
    m_drainScheduled = false;
    if (!m_handle) return;
    struct Copied {
        EngineEvent event;
        quint64 reply = 0;  // non-zero: completes an asynchronous call
        EngineReply result;
        bool isReply = false;
    };
    // The queue is read to its end before anything is handed on, because a receiver may terminate
    // the engine and the handle would be gone in mid-loop. What mpv_wait_event() returns is valid
    // only until the next call, so each event is copied.
    std::vector<Copied> batch;
    for (;;) {
        // A timeout of 0 makes this return at once, with MPV_EVENT_NONE when the queue is empty.
        mpv_event *e = mpv_wait_event(m_handle, 0);
        if (e->event_id == MPV_EVENT_NONE) break;
        Copied c;
        switch (e->event_id) {
        case MPV_EVENT_PROPERTY_CHANGE: {
            auto *p = static_cast<mpv_event_property *>(e->data);
            c.event.kind = EngineEvent::Kind::Property;
            c.event.group = e->reply_userdata;
            c.event.name = QString::fromUtf8(p->name);
            // A property that is unavailable comes with MPV_FORMAT_NONE, which leaves the value
            // invalid.
            if (p->format == MPV_FORMAT_NODE) c.event.value = fromNode(*static_cast<mpv_node *>(p->data));
            break;
        }
        case MPV_EVENT_LOG_MESSAGE: {
            auto *m = static_cast<mpv_event_log_message *>(e->data);
            c.event.kind = EngineEvent::Kind::Log;
            c.event.prefix = QString::fromUtf8(m->prefix);
            c.event.level = QString::fromUtf8(m->level);
            c.event.text = QString::fromUtf8(m->text);
            break;
        }
        case MPV_EVENT_START_FILE:
            c.event.kind = EngineEvent::Kind::StartFile;
            c.event.entryId = static_cast<mpv_event_start_file *>(e->data)->playlist_entry_id;
            break;
        case MPV_EVENT_END_FILE: {
            auto *f = static_cast<mpv_event_end_file *>(e->data);
            c.event.kind = EngineEvent::Kind::EndFile;
            c.event.entryId = f->playlist_entry_id;
            c.event.endReason = f->reason;
            c.event.error = f->error;
            break;
        }
        case MPV_EVENT_FILE_LOADED:
            c.event.kind = EngineEvent::Kind::FileLoaded;
            break;
        case MPV_EVENT_IDLE:
            c.event.kind = EngineEvent::Kind::Idle;
            break;
        case MPV_EVENT_SHUTDOWN:
            c.event.kind = EngineEvent::Kind::Shutdown;
            break;
        case MPV_EVENT_QUEUE_OVERFLOW:
            c.event.kind = EngineEvent::Kind::Overflow;
            break;
        case MPV_EVENT_SET_PROPERTY_REPLY:
            c.isReply = true;
            c.reply = e->reply_userdata;
            c.result.error = e->error;
            break;
        case MPV_EVENT_GET_PROPERTY_REPLY: {
            c.isReply = true;
            c.reply = e->reply_userdata;
            c.result.error = e->error;
            auto *p = static_cast<mpv_event_property *>(e->data);
            if (e->error >= 0 && p && p->format == MPV_FORMAT_NODE)
                c.result.result = fromNode(*static_cast<mpv_node *>(p->data));
            break;
        }
        case MPV_EVENT_COMMAND_REPLY: {
            c.isReply = true;
            c.reply = e->reply_userdata;
            c.result.error = e->error;
            auto *cmd = static_cast<mpv_event_command *>(e->data);
            if (e->error >= 0 && cmd) c.result.result = fromNode(cmd->result);
            break;
        }
        default:
            // Goes on to the next event and skips the push_back below, which a `break` here would
            // reach.
            continue;
        }
        batch.push_back(std::move(c));
    }
    // Handing events on may resume flows that dispose of this engine.
    QPointer<MpvEngine> self(this);
    for (auto &c : batch) {
        // Checked in each round, since any reply or event handed on before may have destroyed the
        // engine.
        if (!self) return;
        if (c.isReply) {
            // take() also removes the entry, so a call is completed once. A reply whose call was
            // already failed by a teardown finds no entry and is dropped.
            auto p = m_pending.take(c.reply);
            if (p) {
                p->reply = std::move(c.result);
                p->latch.set();
            }
        } else {
            deliver(c.event);
        }
    }
}
