#pragma once
// A coroutine started from a test without waiting for it: the test looks
// later whether it has ended and how, while it drives the other side by hand.

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>

struct Started {
    bool done = false;
    std::exception_ptr error;
};

inline std::shared_ptr<Started> start(QCoro::Task<> task) {
    auto d = std::make_shared<Started>();
    [](QCoro::Task<> t, std::shared_ptr<Started> d) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            d->error = std::current_exception();
        }
        d->done = true;
    }(std::move(task), d);
    return d;
}
