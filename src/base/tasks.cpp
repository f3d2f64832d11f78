#include "base/tasks.h"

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

namespace {
QCoro::Task<bool> finishedFlag(QCoro::Task<> task) {
    co_await std::move(task);
    co_return true;
}
} // namespace

QCoro::Task<bool> firstOrDeadline(QCoro::Task<> task, qint64 ms) {
    std::optional<bool> finished = co_await firstOrDeadline(finishedFlag(std::move(task)), ms);
    co_return finished.has_value();
}
