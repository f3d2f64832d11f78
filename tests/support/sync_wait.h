#pragma once
// Runs a coroutine to its end from a test, spinning the event loop. Unlike
// QCoro::waitFor it rethrows the task's exception, and it gives up (throws)
// after `realTimeoutMs` of real time so a hung flow fails instead of hanging.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace syncdetail {
template <typename T>
struct Out {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
};

// Separate overloads: GCC 12 loses exceptions thrown out of a co_await inside `if constexpr`
// or nested in a larger expression.
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, Out<T> *out) {
    try {
        T v = co_await std::move(task);
        out->value.emplace(std::move(v));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

inline QCoro::Task<> drive(QCoro::Task<> task, Out<void> *out) {
    try {
        co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}
} // namespace syncdetail

template <typename T>
T syncWait(QCoro::Task<T> task, int realTimeoutMs = 30000) {
    auto *out = new syncdetail::Out<T>();  // leaked on time-out: the flow may still write to it
    syncdetail::drive(std::move(task), out);
    QElapsedTimer timer;
    timer.start();
    while (!out->done) {
        if (timer.elapsed() > realTimeoutMs) throw std::runtime_error("syncWait: task did not finish in time");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    std::unique_ptr<syncdetail::Out<T>> owned(out);
    if (owned->error) std::rethrow_exception(owned->error);
    if constexpr (!std::is_void_v<T>) return std::move(*owned->value);
}

// Runs what is already queued on the loop (posted calls, replies that have
// arrived) without waiting in real time: after a fake-clock advance, whatever
// the advance set off has happened once this returns.
inline void settleEvents() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
