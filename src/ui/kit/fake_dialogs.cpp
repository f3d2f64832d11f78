/*
 * Lets requests and answers meet in either order. A request takes the oldest answer queued for its
 * name, or else parks a Pending entry and suspends on its latch. An answer wakes the oldest
 * matching entry, or else is queued. Keyboard requests have no name and use a queue of their own,
 * but wait in the same list.
 */
#include "ui/kit/fake_dialogs.h"

#include "base/latch.h"

// Shared by the waiting list and the suspended coroutine, so it outlives its removal from the
// list.
struct FakeDialogs::Pending {
    QString name; // empty for the keyboard
    bool keyboard = false;
    Latch latch;
    QVariant value;
    std::optional<AppKeyboardResult> keys;
};

FakeDialogs::~FakeDialogs() {
    // A service installed after this one stays in place.
    if (&DialogService::get() == this) DialogService::set(nullptr);
}

QCoro::Task<QVariant> FakeDialogs::ask(DialogRequest request) {
    // Copied first, because the request is moved into the record on the next line.
    const QString name = request.name;
    asked.append(std::move(request));
    auto q = m_queued.find(name);
    if (q != m_queued.end() && !q->second.empty()) {
        QVariant v = q->second.front();
        q->second.pop_front();
        co_return v;
    }
    auto pending = std::make_shared<Pending>();
    pending->name = name;
    m_waiting.append(pending);
    co_await pending->latch;
    co_return pending->value;
}

QCoro::Task<QVariant> FakeDialogs::dialog(DialogRequest request) { return ask(std::move(request)); }
QCoro::Task<QVariant> FakeDialogs::sheet(DialogRequest request) { return ask(std::move(request)); }

QCoro::Task<std::optional<AppKeyboardResult>> FakeDialogs::keyboard(KeyboardRequest request) {
    keyboards.append(std::move(request));
    if (!m_queuedKeyboard.empty()) {
        // An empty optional in the queue is a real answer: the keyboard went away without a
        // result.
        std::optional<AppKeyboardResult> v = m_queuedKeyboard.front();
        m_queuedKeyboard.pop_front();
        co_return v;
    }
    auto pending = std::make_shared<Pending>();
    pending->keyboard = true;
    m_waiting.append(pending);
    co_await pending->latch;
    co_return pending->keys;
}

void FakeDialogs::answer(const QString &name, const QVariant &result) {
    for (int i = 0; i < m_waiting.size(); ++i) {
        // Keyboard entries have an empty name, so without this test an answer for "" could reach
        // one.
        if (m_waiting[i]->keyboard || m_waiting[i]->name != name) continue;
        auto p = m_waiting.takeAt(i);
        // Stored before the latch is set, as the coroutine reads it on resuming.
        p->value = result;
        p->latch.set();
        return;
    }
    m_queued[name].push_back(result);
}

void FakeDialogs::answerKeyboard(std::optional<AppKeyboardResult> result) {
    for (int i = 0; i < m_waiting.size(); ++i) {
        if (!m_waiting[i]->keyboard) continue;
        auto p = m_waiting.takeAt(i);
        p->keys = std::move(result);
        p->latch.set();
        return;
    }
    m_queuedKeyboard.push_back(std::move(result));
}

QStringList FakeDialogs::waiting() const {
    QStringList out;
    for (const auto &p : m_waiting) out << (p->keyboard ? QStringLiteral("keyboard") : p->name);
    return out;
}
