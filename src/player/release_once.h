#pragma once
// A release that runs once: the first call starts it and keeps its outcome;
// every call, first or later, completes with that same outcome.

#include "base/latch.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>

class ReleaseOnce {
public:
    bool started() const { return bool(m_state); }

    QCoro::Task<> run(std::function<QCoro::Task<>()> release) {
        if (!m_state) {
            m_state = std::make_shared<State>();
            drive(release(), m_state);
        }
        auto state = m_state;
        co_await state->latch;
        if (state->error) std::rethrow_exception(state->error);
    }

private:
    struct State {
        Latch latch;
        std::exception_ptr error;
    };
    static QCoro::Task<> drive(QCoro::Task<> task, std::shared_ptr<State> state) {
        try {
            co_await std::move(task);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->latch.set();
    }
    std::shared_ptr<State> m_state;
};
