#pragma once
// A dialog service for tests of state objects: it records what was asked and
// answers by request name, either from answers queued beforehand or when the
// test answers a request that is waiting.

#include "ui/kit/dialog_service.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <map>

class FakeDialogs final : public DialogService {
public:
    FakeDialogs() { DialogService::set(this); }
    ~FakeDialogs() override;

    QCoro::Task<QVariant> dialog(DialogRequest request) override;
    QCoro::Task<QVariant> sheet(DialogRequest request) override;
    QCoro::Task<std::optional<AppKeyboardResult>> keyboard(KeyboardRequest request) override;
    void toast(const QString &title, const QString &text) override { toasts.append({title, text}); }
    void closeApp() override { ++appCloses; }

    // Answers the oldest waiting request of that name, else the next one to come.
    void answer(const QString &name, const QVariant &result);
    void answerKeyboard(std::optional<AppKeyboardResult> result);
    // The names of the requests still waiting, oldest first.
    QStringList waiting() const;

    QList<DialogRequest> asked;          // dialogs and sheets, in order
    QList<KeyboardRequest> keyboards;
    QList<QPair<QString, QString>> toasts;
    int appCloses = 0;

private:
    struct Pending;
    QCoro::Task<QVariant> ask(DialogRequest request);
    std::map<QString, std::deque<QVariant>> m_queued;
    std::deque<std::optional<AppKeyboardResult>> m_queuedKeyboard;
    QList<std::shared_ptr<Pending>> m_waiting;
};
