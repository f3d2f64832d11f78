#pragma once
// runInBackground, written so that no class temporary sits inside a co_await
// expression: GCC 12 destroys such temporaries twice (a lambda or an aggregate
// built in the awaited call releases its captures twice: a use-after-free).
// The same runner, so still one background job at a time.
//
// Callers follow the same rule: build the job in a named variable first,
//   auto job = [bytes] { return parse(bytes); };
//   auto result = co_await runOffLoop(std::move(job));

#include "core/background.h"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

template <typename F>
    requires(!std::is_void_v<std::invoke_result_t<F>>)
QCoro::Task<std::invoke_result_t<F>> runOffLoop(F fn) {
    using R = std::invoke_result_t<F>;
    auto value = std::make_shared<std::optional<R>>();
    auto job = std::make_shared<backgrounddetail::Job>();
    std::function<void()> work = [fn = std::move(fn), value]() mutable { value->emplace(fn()); };
    QCoro::Task<> running = backgrounddetail::runJob(std::move(work), job);
    co_await std::move(running);
    if (job->error) std::rethrow_exception(job->error);
    R out = std::move(**value);
    co_return out;
}
