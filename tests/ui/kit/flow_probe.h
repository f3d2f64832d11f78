#pragma once
// Starts a coroutine flow from a test and lets the test look at its outcome
// while it waits (on a dialog, a keyboard, a timer).

#include "base/tasks.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

template <typename T>
struct FlowProbe {
    bool done = false;
    std::optional<T> value;
};

template <typename T>
std::shared_ptr<FlowProbe<T>> startFlow(QCoro::Task<T> task) {
    auto probe = std::make_shared<FlowProbe<T>>();
    runDetached([](QCoro::Task<T> t, std::shared_ptr<FlowProbe<T>> p) -> QCoro::Task<> {
        T v = co_await std::move(t);
        p->value = std::move(v);
        p->done = true;
    }(std::move(task), probe), QStringLiteral("test"));
    return probe;
}

inline std::shared_ptr<FlowProbe<bool>> startFlow(QCoro::Task<> task) {
    auto probe = std::make_shared<FlowProbe<bool>>();
    runDetached([](QCoro::Task<> t, std::shared_ptr<FlowProbe<bool>> p) -> QCoro::Task<> {
        co_await std::move(t);
        p->value = true;
        p->done = true;
    }(std::move(task), probe), QStringLiteral("test"));
    return probe;
}
