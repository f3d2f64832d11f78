#pragma once
// Helpers for coroutine flows: detached tasks whose exceptions reach the log,
// "first of task or deadline", and one in-flight request shared by several awaiters.
//
// The GCC 12 coroutine rule, for every coroutine of the app. GCC 12 destroys
// some temporaries twice when they live inside a coroutine frame:
//  - a temporary written inside a co_await expression (a lambda, a Media, a
//    braced value passed to the awaited call);
//  - an aggregate temporary passed to a coroutine (a default `= {}` argument
//    included), which is why several argument and reply types have constructors;
//  - the backing array of a braced list of Qt values (QStringList{...}) built in
//    a coroutine body;
//  - a lambda that copies a coroutine's reference parameters.
// So: name the value first, then await it; give argument types a constructor;
// build braced lists and jobs in plain functions outside the coroutine.
//   auto job = [bytes] { return parse(bytes); };
//   auto result = co_await runInBackground(std::move(job));

#include "base/clock.h"
#include "base/latch.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Where exceptions of detached tasks go (the app log installs itself here);
// the error itself, so its kind is not lost on the way.
using TaskErrorSink = std::function<void(const QString &place, std::exception_ptr error)>;
void setTaskErrorSink(TaskErrorSink sink);
void reportTaskError(const QString &place, std::exception_ptr error);
// what() of a standard exception; the type name of anything else.
QString describeException(std::exception_ptr error);

// Runs `task` to its end without an awaiter; an exception goes to the sink.
void runDetached(QCoro::Task<> &&task, QString place);

// The caller's end of a bound, handed to the flow it bounds. Once the token
// stops, the flow starts nothing more and what it is waiting on is cut short.
// It stops when its source is told to, or as soon as its deadline has passed:
// a flow that checks it never starts a step past the bound, whichever of two
// timers due at the same moment fires first.
class StopToken {
public:
    StopToken() = default;  // never stops
    bool stopped() const;
    // Runs `fn` once when the source stops, unless `context` is gone by then.
    void onStop(QObject *context, std::function<void()> fn) const;

private:
    friend class StopSource;
    struct State;
    std::shared_ptr<State> m_state;
};

class StopSource {
public:
    // `deadlineMs` from now on the clock seam; negative: none.
    explicit StopSource(qint64 deadlineMs = -1);
    StopToken token() const { return m_token; }
    void stop();

private:
    StopToken m_token;
};

namespace taskdetail {
template <typename T>
struct Race {
    Latch latch;
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};
} // namespace taskdetail

// The task's value, or nothing when `ms` passes first. The task keeps running
// after a deadline; its late result is dropped. Exceptions are rethrown. A flow
// that sends anything takes the form below, which stops it at the deadline.
template <typename T>
QCoro::Task<std::optional<T>> firstOrDeadline(QCoro::Task<T> task, qint64 ms) {
    auto race = std::make_shared<taskdetail::Race<T>>();
    [](QCoro::Task<T> t, std::shared_ptr<taskdetail::Race<T>> r) -> QCoro::Task<> {
        try {
            T v = co_await std::move(t);
            if (!r->done) {
                r->value = std::move(v);
                r->done = true;
                r->latch.set();
            }
        } catch (...) {
            if (!r->done) {
                r->error = std::current_exception();
                r->done = true;
                r->latch.set();
            }
        }
    }(std::move(task), race);
    Timer timer;
    if (!race->done) {
        timer = Clock::get().singleShot(ms, [race] {
            if (race->done) return;
            race->done = true;
            race->latch.set();
        });
    }
    co_await race->latch;
    if (race->error) std::rethrow_exception(race->error);
    co_return std::move(race->value);
}

// True when the task finished before the deadline.
QCoro::Task<bool> firstOrDeadline(QCoro::Task<> task, qint64 ms);

// The flow that `start` begins with a token stopping at the deadline: its
// value, or nothing when `ms` passes first. At the deadline the token stops, so
// the flow sends nothing more and its late result changes nothing.
template <typename T>
QCoro::Task<std::optional<T>> firstOrDeadline(qint64 ms, std::function<QCoro::Task<T>(StopToken)> start) {
    StopSource source(ms);
    const StopToken token = source.token();
    QCoro::Task<T> task = start(token);
    std::optional<T> value = co_await firstOrDeadline(std::move(task), ms);
    if (!value) source.stop();
    co_return value;
}

// Several callers await one flight; a new flight starts only when none is running.
template <typename T>
class SharedFlight {
public:
    bool active() const { return m_slot->current != nullptr; }

    QCoro::Task<T> run(std::function<QCoro::Task<T>()> start) {
        auto state = m_slot->current;
        if (!state) {
            state = std::make_shared<State>();
            m_slot->current = state;
            [](QCoro::Task<T> t, std::shared_ptr<State> s, std::shared_ptr<Slot> slot) -> QCoro::Task<> {
                try {
                    T v = co_await std::move(t);
                    s->value = std::move(v);
                } catch (...) {
                    s->error = std::current_exception();
                }
                if (slot->current == s) slot->current.reset();
                s->latch.set();
            }(start(), state, m_slot);
        }
        co_await state->latch;
        if (state->error) std::rethrow_exception(state->error);
        // A copy for each awaiter: GCC 12 moves out of `co_return *ptr`.
        T value = *state->value;
        co_return value;
    }

private:
    struct State {
        Latch latch;
        std::optional<T> value;
        std::exception_ptr error;
    };
    struct Slot {
        std::shared_ptr<State> current;
    };
    std::shared_ptr<Slot> m_slot = std::make_shared<Slot>();
};
