// Dialogs, sheets and the keyboard as routes that answer; toasts on the fake
// clock; the texts of playback and list notices.
#include "flow_probe.h"

#include "base/clock.h"
#include "ui/kit/app_keyboard.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/dialog_texts.h"
#include "ui/kit/fake_dialogs.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/toast.h"
#include "ui/kit/ui_strings.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// The name becomes the route's name on the stack. With dismissible false a tap on the barrier does
// not close the dialog.
DialogRequest request(const QString &name, qreal width = 820, bool dismissible = true) {
    DialogRequest r;
    r.name = name;
    r.source = kitQml(QStringLiteral("ConfirmDialog.qml"));
    r.width = width;
    r.dismissible = dismissible;
    return r;
}
// A dialog's or sheet's handle is the state object of its route. The result is null on an empty
// stack, and also when the top route holds another kind of state, such as a keyboard.
DialogHandle *handleOf(RouteStack &s) { return s.top() ? qobject_cast<DialogHandle *>(s.top()->state()) : nullptr; }
} // namespace

class TestUiDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeClockGuard> clock;
    // The dialogs work on this stack through a plain pointer, so the stack has to outlive them.
    std::unique_ptr<RouteStack> stack;
    std::unique_ptr<RouteDialogs> dialogs;

private slots:
    void init() {
        // The fake clock goes in first, so that whatever is built or started later in a test
        // already runs on it.
        clock = std::make_unique<FakeClockGuard>();
        stack = std::make_unique<RouteStack>();
        // The page at the bottom makes depth 1 the resting state: an open dialog means 2, and
        // popToFirst comes back to this page.
        stack->push(new Route(Route::Page, QStringLiteral("home")));
        dialogs = std::make_unique<RouteDialogs>(stack.get());
        // The free functions such as showV2Dialog take no stack; they reach this one through the
        // service set here.
        DialogService::set(dialogs.get());
        AppKeyboardState::resetForTest();
    }
    void cleanup() {
        // The service was given a plain pointer, so it is taken out before the object behind it is
        // destroyed.
        DialogService::set(nullptr);
        RouteDialogs::setAppCloser(nullptr);
        // A toast still showing has a timer on the fake clock, so it is cleared while that clock
        // exists.
        Toasts::clear();
        dialogs.reset();
        stack.reset();
        clock.reset();
    }

    // A dialog answers once: with its content's result, or null however else it goes.
    void dialogAnswersOnce() {
        // The flow runs at once up to its first wait, so the route is already on the stack in the
        // next line, with no event loop in between.
        auto closed = startFlow(showV2Dialog(request(QStringLiteral("sort"), 720)));
        QCOMPARE(stack->depth(), 2);
        QCOMPARE(stack->top()->kind(), Route::Dialog);
        QCOMPARE(stack->top()->name(), QString("sort"));
        DialogHandle *h = handleOf(*stack);
        QVERIFY(h);
        QCOMPARE(h->width(), 720.0);
        QVERIFY(!closed->done);
        h->close(QStringLiteral("newest"));
        // The second close neither changes the answer nor pops again; otherwise the home page
        // would go and the depth would not be 1.
        h->close(QStringLiteral("oldest"));
        QVERIFY(closed->done);
        QCOMPARE(closed->value->toString(), QString("newest"));
        QCOMPARE(stack->depth(), 1);

        auto back = startFlow(showV2Dialog(request(QStringLiteral("a"))));
        QVERIFY(stack->maybePop());
        QVERIFY(back->done);
        QVERIFY(back->value->isNull());

        auto moved = startFlow(showV2Sheet(request(QStringLiteral("tracks"))));
        QCOMPARE(stack->top()->kind(), Route::Sheet);
        stack->push(new Route(Route::Page, QStringLiteral("player")));
        // Only the top page is swapped, so the sheet below it stays open. It answers, with null,
        // when popToFirst takes it off the stack.
        stack->replace(new Route(Route::Page, QStringLiteral("other")));
        QVERIFY(!moved->done); // covered, still open
        stack->popToFirst();
        QVERIFY(moved->done);
        QVERIFY(moved->value->isNull());
    }

    void barrierAndBackInterception() {
        auto update = startFlow(showV2Dialog(request(QStringLiteral("update"), 960, false)));
        DialogHandle *h = handleOf(*stack);
        h->barrierTapped();
        QVERIFY(!update->done);
        // From now on Back only sends backRequested. maybePop still returns true, since the press
        // was used, but the dialog stays until its content calls close.
        h->setInterceptsBack(true);
        QSignalSpy back(h, &DialogHandle::backRequested);
        QVERIFY(stack->maybePop());
        QCOMPARE(back.count(), 1);
        QVERIFY(!update->done);
        h->close(true);
        QCOMPARE(update->value->toBool(), true);

        auto plain = startFlow(showV2Dialog(request(QStringLiteral("plain"))));
        handleOf(*stack)->barrierTapped();
        QVERIFY(plain->done);
        QVERIFY(plain->value->isNull());
        QCOMPARE(stack->depth(), 1);
    }

    // A flow that opens the next dialog as soon as one answers finds a clean stack.
    void answerOpensTheNext() {
        // The lambda captures nothing on purpose of lifetime: it is a temporary that is gone after
        // this statement, while the coroutine is still waiting. What the flow needs, the list and
        // the counter, lives in the coroutine's own frame.
        auto steps = startFlow([]() -> QCoro::Task<QStringList> {
            QStringList got;
            for (int i = 0; i < 3; ++i) {
                const QVariant v = co_await showV2Dialog(request(QStringLiteral("step")));
                got << v.toString();
            }
            co_return got;
        }());
        for (const char *pin : {"1111", "2222", "3333"}) {
            // Each close resumes the flow, which opens the next dialog before close returns. The
            // depth is 2 and not 3 because the answered route has left the stack by then; after
            // the third answer no dialog follows and it falls to 1.
            QCOMPARE(stack->depth(), 2);
            handleOf(*stack)->close(QString::fromLatin1(pin));
        }
        QVERIFY(steps->done);
        QCOMPARE(*steps->value, QStringList({"1111", "2222", "3333"}));
        QCOMPARE(stack->depth(), 1);
    }

    void confirmationsAnswerNoUnlessConfirmed() {
        Confirmation q;
        q.title = QStringLiteral("Apagar perfil?");
        q.confirmLabel = QStringLiteral("Apagar");
        auto yes = startFlow(askConfirm(q));
        DialogHandle *h = handleOf(*stack);
        // The request sets no cancel label, so this one is the default from the Portuguese texts.
        QCOMPARE(h->properties().value("cancelLabel").toString(), QString("Cancelar"));
        QCOMPARE(h->properties().value("confirmLabel").toString(), QString("Apagar"));
        h->close(true);
        QCOMPARE(*yes->value, true);

        auto cancelled = startFlow(askConfirm(q));
        handleOf(*stack)->close(false);
        QCOMPARE(*cancelled->value, false);
        auto backed = startFlow(askConfirm(q));
        stack->maybePop();
        QCOMPARE(*backed->value, false);
        auto odd = startFlow(askConfirm(q));
        // QVariant turns the string "yes" into true, so a plain toBool would confirm here; the
        // answer has to be a real boolean.
        handleOf(*stack)->close(QStringLiteral("yes")); // only a true answer confirms
        QCOMPARE(*odd->value, false);
    }

    void exitQuestion() {
        int closes = 0;
        // The closer counts calls in place of ending the program. It is static and refers to a
        // local of this function, so cleanup removes it.
        RouteDialogs::setAppCloser([&] { ++closes; });
        auto stay = startFlow(askExitApp());
        DialogHandle *h = handleOf(*stack);
        QCOMPARE(h->name(), QString("exit"));
        QCOMPARE(h->width(), 820.0);
        QCOMPARE(h->properties().value("cancelLabel").toString(), QString("Continuar aqui"));
        QCOMPARE(h->properties().value("confirmLabel").toString(), QString("Sair"));
        QCOMPARE(h->properties().value("title").toString(), QString("Sair do Quno?"));
        stack->maybePop();
        QVERIFY(stay->done);
        h = nullptr;
        auto tapped = startFlow(askExitApp());
        handleOf(*stack)->barrierTapped();
        QVERIFY(tapped->done);
        // Back and a tap outside have both finished their flows by now, and neither may close the
        // app; only the confirmed answer below does.
        QCOMPARE(closes, 0);
        auto leave = startFlow(askExitApp());
        handleOf(*stack)->close(true);
        QVERIFY(leave->done);
        QCOMPARE(closes, 1);
    }

    // The keyboard refuses Back's pop and closes itself unconfirmed, keeping the text.
    void keyboardRoute() {
        KeyboardRequest r;
        r.text = QStringLiteral("ab");
        r.hint = QStringLiteral("Senha");
        auto typed = startFlow(showAppKeyboard(r));
        QCOMPARE(stack->top()->kind(), Route::Keyboard);
        auto *kb = qobject_cast<AppKeyboardState *>(stack->top()->state());
        QVERIFY(kb);
        QCOMPARE(kb->hint(), QString("Senha"));
        kb->type(QStringLiteral("c"));
        // Returns true because the keyboard used the press. It is gone from the stack afterwards
        // through its own close, which is why an answer with the text exists.
        QVERIFY(stack->maybePop());
        QVERIFY(typed->done);
        QCOMPARE(stack->depth(), 1);
        // Two levels: the probe's value says the flow has finished, the optional inside says
        // whether the keyboard gave an answer.
        QVERIFY(typed->value->has_value());
        QCOMPARE((*typed->value)->text, QString("abc"));
        QCOMPARE((*typed->value)->confirmed, false);

        auto ok = startFlow(showAppKeyboard(KeyboardRequest{}));
        kb = qobject_cast<AppKeyboardState *>(stack->top()->state());
        kb->type(QStringLiteral("x"));
        kb->close(true);
        kb->close(false);
        QCOMPARE((*ok->value)->confirmed, true);
        QCOMPARE((*ok->value)->text, QString("x"));

        auto gone = startFlow(showAppKeyboard(KeyboardRequest{}));
        // Here the route is removed without the keyboard closing itself, so the inner optional is
        // empty, unlike after Back.
        stack->popToFirst();
        QVERIFY(gone->done);
        QVERIFY(!gone->value->has_value());
    }

    // The field gets the keyboard's text also after Back; a press that just
    // closed a keyboard opens none.
    void keyboardForAField() {
        // While this object lives, keyboard requests reach it and not the route stack; it records
        // them and gives the answers set below.
        FakeDialogs fake;
        QObject input;
        input.setProperty("text", QStringLiteral("ana"));
        // The answer is set before the question, so the flow finishes within the call.
        fake.answerKeyboard(AppKeyboardResult{QStringLiteral("anab"), false});
        auto backed = startFlow(appKeyboardForField(&input, KeyboardRequest{}));
        QVERIFY(backed->done);
        QCOMPARE(fake.keyboards.size(), 1);
        QCOMPARE(fake.keyboards[0].text, QString("ana"));
        QCOMPARE(input.property("text").toString(), QString("anab"));
        // The cursor goes behind the last character: "anab" has four.
        QCOMPARE(input.property("cursorPosition").toInt(), 4);
        QVERIFY((*backed->value)->changed);
        QVERIFY(!(*backed->value)->answer.confirmed);

        fake.answerKeyboard(AppKeyboardResult{QStringLiteral("anab"), true});
        auto same = startFlow(appKeyboardForField(&input, KeyboardRequest{}));
        // Changed compares the text before and after, so it is false for the same text even though
        // the answer was confirmed.
        QVERIFY(!(*same->value)->changed);
        QVERIFY((*same->value)->answer.confirmed);

        // A separate keyboard that only leaves the shared mark of a recent close behind.
        AppKeyboardState closing(KeyboardRequest{});
        closing.close(true);
        clock->clock.advance(399);
        auto tooSoon = startFlow(appKeyboardForField(&input, KeyboardRequest{}));
        QVERIFY(tooSoon->done);
        QVERIFY(!tooSoon->value->has_value());
        // Still 2: within the 400 ms the request is dropped before it reaches the dialogs, and the
        // flow ends without an answer.
        QCOMPARE(fake.keyboards.size(), 2);
        // Completes the 400 ms, from which moment a keyboard opens again. No answer is set this
        // time, so the request waits.
        clock->clock.advance(1);
        auto later = startFlow(appKeyboardForField(&input, KeyboardRequest{}));
        QCOMPARE(fake.waiting(), QStringList({"keyboard"}));
        fake.answerKeyboard(std::nullopt); // went away: the field keeps its text
        QVERIFY(later->done);
        QCOMPARE(input.property("text").toString(), QString("anab"));
    }

    void toastTiming() {
        QSignalSpy changes(&Toasts::instance(), &Toasts::changed);
        showToast(QStringLiteral("PIN alterado."));
        QVERIFY(Toasts::instance().shown());
        QCOMPARE(Toasts::instance().text(), QString());
        clock->clock.advance(3000);
        showToast(QStringLiteral("Segundo"), QStringLiteral("com texto"));
        QCOMPARE(Toasts::instance().title(), QString("Segundo"));
        QCOMPARE(Toasts::instance().text(), QString("com texto"));
        // Now at 4500 ms. The second toast began at 3000 and has its own full 4 s, so it ends at
        // 7000, after 1500 + 2499 + 1.
        clock->clock.advance(1500); // the first toast's 4 s have passed
        QVERIFY(Toasts::instance().shown());
        QCOMPARE(Toasts::instance().title(), QString("Segundo"));
        clock->clock.advance(2499);
        QVERIFY(Toasts::instance().shown());
        clock->clock.advance(1);
        QVERIFY(!Toasts::instance().shown());
        // One change for each toast shown and one for the hiding; the end of the first toast's
        // time adds none.
        QCOMPARE(changes.count(), 3);
        QCOMPARE(clock->clock.pendingTimers(), 0);
    }

    void playErrorTexts_data() {
        QTest::addColumn<bool>("live");
        QTest::addColumn<QVariant>("online");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hint");
        // An invalid QVariant stands for "not known whether online", which the test below turns
        // into an empty optional.
        const QVariant unset;
        QTest::newRow("unset live") << true << unset << "play_error" << "";
        QTest::newRow("unset vod") << false << unset << "play_error" << "";
        QTest::newRow("offline") << true << QVariant(false) << "fl_err_offline" << "fl_err_offline_hint";
        QTest::newRow("online live") << true << QVariant(true) << "fl_err_channel_off" << "fl_err_off_hint";
        QTest::newRow("online vod") << false << QVariant(true) << "fl_err_video_off" << "fl_err_off_hint";
    }
    void playErrorTexts() {
        QFETCH(bool, live);
        QFETCH(QVariant, online);
        QFETCH(QString, title);
        QFETCH(QString, hint);
        const std::optional<bool> o = online.isValid() ? std::optional<bool>(online.toBool()) : std::nullopt;
        // The leading colons pick the global text lookup; inside a QObject class a bare tr would
        // mean QObject::tr.
        QCOMPARE(playErrorTitle(live, o), ::tr(title));
        const auto h = playErrorHint(o);
        // An empty hint in the table means that no hint at all is expected, not a hint with empty
        // text.
        QCOMPARE(h.has_value(), !hint.isEmpty());
        if (h) QCOMPARE(*h, ::tr(hint));
    }

    void listIssueReasons_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        // This addition follows every reason below except "expired", whose own text already says
        // so.
        const QString maybe = QStringLiteral(" A lista pode estar vencida.");
        QTest::newRow("expired alone") << "expired" << "A lista está vencida ou bloqueada no servidor.";
        QTest::newRow("empty is invalid") << "" << "O servidor respondeu algo que não é uma lista." + maybe;
        QTest::newRow("refused") << "refused" << "A lista recusou o usuário ou a senha." + maybe;
        // A code without a text shows its key, "list_reason_" plus the code, and still gets the
        // addition.
        QTest::newRow("unknown shows its key") << "odd" << "list_reason_odd" + maybe;
    }
    void listIssueReasons() {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(listIssueReasonText(code), text);
    }
};

QTEST_GUILESS_MAIN(TestUiDialogs)
#include "test_ui_dialogs.moc"
