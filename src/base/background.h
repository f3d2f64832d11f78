#pragma once
// One background job at a time for heavy parsing (catalogue parts, cache reads).
// The result comes back to the main loop through a queued call that sets a Latch.
// Callers build the job in a named variable (the GCC 12 rule in base/tasks.h).

#include "base/latch.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

QThreadPool &backgroundPool();

namespace backgrounddetail {
struct Job {
    Latch latch;
    std::exception_ptr error;
};
// Runs `work` on the background pool and resumes the awaiter on the main loop.
QCoro::Task<> runJob(std::function<void()> work, std::shared_ptr<Job> job);
} // namespace backgrounddetail

template <typename F>
    requires(!std::is_void_v<std::invoke_result_t<F>>)
QCoro::Task<std::invoke_result_t<F>> runInBackground(F fn) {
    using R = std::invoke_result_t<F>;
    auto value = std::make_shared<std::optional<R>>();
    auto job = std::make_shared<backgrounddetail::Job>();
    // Everything named first (the GCC 12 rule in base/tasks.h).
    std::function<void()> work = [fn = std::move(fn), value]() mutable { value->emplace(fn()); };
    QCoro::Task<> running = backgrounddetail::runJob(std::move(work), job);
    co_await std::move(running);
    if (job->error) std::rethrow_exception(job->error);
    R out = std::move(**value);
    co_return out;
}

template <typename F>
    requires std::is_void_v<std::invoke_result_t<F>>
QCoro::Task<> runInBackground(F fn) {
    auto job = std::make_shared<backgrounddetail::Job>();
    std::function<void()> work = [fn = std::move(fn)]() mutable { fn(); };
    QCoro::Task<> running = backgrounddetail::runJob(std::move(work), job);
    co_await std::move(running);
    if (job->error) std::rethrow_exception(job->error);
}
