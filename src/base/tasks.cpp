/*
 * Reports exceptions of coroutines nobody awaits, and carries the stop signal and deadline of
 * bounded flows. runDetached() catches what its task throws and passes it through
 * reportTaskError() to the installed sink, or to the Qt log when there is none. A StopSource and
 * its tokens share one State, so stop() on the source is seen by every copy of the token.
 */
#include "base/tasks.h"

#include <QDebug>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace {
TaskErrorSink &sink() {
    static TaskErrorSink s;
    return s;
}
} // namespace

void setTaskErrorSink(TaskErrorSink s) { sink() = std::move(s); }

QString describeException(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        const std::type_info *type = abi::__cxa_current_exception_type();
        if (!type) return QStringLiteral("unknown error");
        int status = 0;
        std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                     std::free);
        return status == 0 && name ? QString::fromLatin1(name.get()) : QString::fromLatin1(type->name());
    }
    return {};
}

void reportTaskError(const QString &place, std::exception_ptr error) {
    if (sink()) {
        sink()(place, error);
    } else {
        qWarning().noquote() << "task failed:" << place << describeException(error);
    }
}

void runDetached(QCoro::Task<> &&task, QString place) {
    // Task and place are parameters, not captures: parameters live in the coroutine frame, while
    // the lambda object is gone after this statement.
    [](QCoro::Task<> t, QString where) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            reportTaskError(where, std::current_exception());
        }
    }(std::move(task), std::move(place));
}

struct StopToken::State {
    Latch stopped;
    qint64 deadline = -1;  // monotonic ms; negative: none
};

bool StopToken::stopped() const {
    if (!m_state) return false;
    return m_state->stopped.isSet() || (m_state->deadline >= 0 && Clock::get().monotonicMs() >= m_state->deadline);
}

// Runs on stop() alone: a deadline that passes changes stopped() but fires nothing here, and a
// callback added after stop() never runs.
void StopToken::onStop(QObject *context, std::function<void()> fn) const {
    if (!m_state) return;
    QObject::connect(&m_state->stopped, &Latch::fired, context, std::move(fn));
}

StopSource::StopSource(qint64 deadlineMs) {
    m_token.m_state = std::make_shared<StopToken::State>();
    // Made at 1000 with 500, the token counts as stopped from 1500 on; with 0 it is stopped at
    // once.
    if (deadlineMs >= 0) m_token.m_state->deadline = Clock::get().monotonicMs() + deadlineMs;
}

void StopSource::stop() { m_token.m_state->stopped.set(); }

namespace {
// Gives a void task a value, so that an empty optional from the template can mean the deadline
// won.
QCoro::Task<bool> finishedFlag(QCoro::Task<> task) {
    co_await std::move(task);
    co_return true;
}
} // namespace

QCoro::Task<bool> firstOrDeadline(QCoro::Task<> task, qint64 ms) {
    std::optional<bool> finished = co_await firstOrDeadline(finishedFlag(std::move(task)), ms);
    co_return finished.has_value();
}
