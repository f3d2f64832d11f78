/*
 * Reports exceptions of tasks nobody awaits as text, and races a task against a deadline. Errors
 * caught by runDetached() go through reportTaskError() to the installed sink or, without one, to
 * the Qt log. In firstOrDeadline() the task and the timer share one race record; whichever comes
 * first marks it done and sets the latch the caller waits on.
 */
#include "core/tasks.h"

#include <QDebug>
#include <stdexcept>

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
        return QStringLiteral("unknown error");
    }
    return {};
}

void reportTaskError(const QString &place, std::exception_ptr error) {
    const QString message = describeException(error);
    if (sink()) {
        sink()(place, message);
    } else {
        qWarning().noquote() << "task failed:" << place << message;
    }
}

void runDetached(QCoro::Task<> &&task, QString place) {
    [](QCoro::Task<> t, QString where) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            reportTaskError(where, std::current_exception());
        }
    }(std::move(task), std::move(place));
}

QCoro::Task<bool> firstOrDeadline(QCoro::Task<> task, qint64 ms) {
    // Shared ownership, because a late task goes on using the record after this function has
    // returned.
    auto race = std::make_shared<taskdetail::RaceVoid>();
    [](QCoro::Task<> t, std::shared_ptr<taskdetail::RaceVoid> r) -> QCoro::Task<> {
        try {
            co_await std::move(t);
            // Once the deadline has won, a late finish or a late exception changes nothing.
            if (!r->done) {
                r->finished = true;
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
    // A task that completed without suspending needs no timer.
    if (!race->done) {
        timer = Clock::get().singleShot(ms, [race] {
            if (race->done) return;
            race->done = true;
            race->latch.set();
        });
    }
    co_await race->latch;
    if (race->error) std::rethrow_exception(race->error);
    // With ms at 500, a task done after 300 gives true; one that needs 700 gives false at 500.
    co_return race->finished;
}
