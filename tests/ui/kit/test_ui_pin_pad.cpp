// The PIN entry and the two PIN questions, answered through the fake dialog service.
#include "flow_probe.h"

#include "base/app_log.h"
#include "base/kv_store.h"
#include "prefs/app_prefs.h"
#include "session/app_session.h"
#include "ui/kit/fake_dialogs.h"
#include "ui/kit/pin_pad.h"
#include "ui/kit/ui_strings.h"

#include "support/sync_wait.h"

#include <QJSEngine>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Builds a check that accepts one PIN: an empty result lets the PIN through, a text refuses it and
// becomes the error shown. The PIN is captured by value, so the check may outlive the caller's
// string.
PinCheckFn only(const QString &right) {
    return [right](const QString &pin) -> std::optional<QString> {
        if (pin == right) return std::nullopt;
        return QStringLiteral("wrong");
    };
}
// Feeds the digits one at a time, so the entry can finish or reset in the middle of a string. Pass
// decimal digits only, since digitValue() gives -1 for other characters.
void type(PinEntry &e, const QString &digits) {
    for (QChar c : digits) e.typeDigit(c.digitValue());
}
} // namespace

class TestUiPinPad : public QObject {
    Q_OBJECT

    bool unlocked = false;
    // Counts the calls to unlock, which the flag alone can't show: a second unlock would leave it
    // true just the same.
    int unlocks = 0;
    // The functions capture the fixture, so each lock built within one test shares its flag. That
    // is how a second lock sees the unlock made through the first.
    ParentalLock lock() {
        return ParentalLock{[this] { return unlocked; }, [this] {
            unlocked = true;
            ++unlocks;
        },
                            [] { return QStringLiteral("5831"); }};
    }

private slots:
    // Qt Test calls this before each test function on the same fixture object; without it an
    // unlock in one test would carry into the next.
    void init() {
        unlocked = false;
        unlocks = 0;
    }

    void rightPinAtItsFourthDigit() {
        PinEntry e;
        e.setCheck(only("5831"));
        // The spy has to exist before the fourth digit, because a spy records only what is emitted
        // after it connects.
        QSignalSpy done(&e, &PinEntry::done);
        type(e, "583");
        QCOMPARE(done.count(), 0);
        QCOMPARE(e.count(), 3);
        type(e, "1");
        QCOMPARE(done.count(), 1);
        QCOMPARE(done[0][0].toString(), QString("5831"));
        QCOMPARE(e.count(), 4); // the slots stay filled
        type(e, "2");           // a fifth digit is ignored
        QCOMPARE(done.count(), 1);
        QCOMPARE(e.entered(), QString("5831"));
    }

    void wrongPinShowsTheErrorAndStartsAgain() {
        PinEntry e;
        e.setCheck(only("5831"));
        QSignalSpy done(&e, &PinEntry::done);
        type(e, "5830");
        // The refused fourth digit empties the slots but keeps the message, so the viewer can read
        // it until the next digit.
        QVERIFY(e.hasError());
        QCOMPARE(e.error(), QString("wrong"));
        QCOMPARE(e.count(), 0);
        e.erase(); // nothing to erase; the error stays
        QVERIFY(e.hasError());
        // The first new digit clears the error. Then 9 is typed and erased, leaving 5, and 831
        // completes 5831, so the entry is accepted once.
        type(e, "5");
        QVERIFY(!e.hasError());
        type(e, "9");
        e.erase();
        QCOMPARE(e.entered(), QString("5"));
        type(e, "831");
        QCOMPARE(done.count(), 1);
    }

    // Each row types "before", sends one key and compares what is left. A false "handled" means
    // the pad didn't use the key, so it can go on to whoever comes next.
    void keys_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("after");
        // This row gives the digit only as text and the next only as a key code, so either one
        // must be enough.
        QTest::newRow("digit by its character") << "" << int(Qt::Key_unknown) << "7" << true << "7";
        QTest::newRow("main row digit") << "1" << int(Qt::Key_4) << "" << true << "14";
        QTest::newRow("backspace erases") << "12" << int(Qt::Key_Backspace) << "\b" << true << "1";
        QTest::newRow("delete erases") << "12" << int(Qt::Key_Delete) << "" << true << "1";
        // With nothing to erase the same key is not handled, unlike the two rows above.
        QTest::newRow("backspace when empty goes on") << "" << int(Qt::Key_Backspace) << "\b" << false << "";
        QTest::newRow("letters go on") << "1" << int(Qt::Key_A) << "a" << false << "1";
        QTest::newRow("arrows go on") << "1" << int(Qt::Key_Down) << "" << false << "1";
        QTest::newRow("enter goes on") << "1" << int(Qt::Key_Return) << "\r" << false << "1";
    }
    void keys() {
        QFETCH(QString, before);
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(bool, handled);
        QFETCH(QString, after);
        PinEntry e;
        type(e, before);
        QCOMPARE(e.typeKey(key, text), handled);
        QCOMPARE(e.entered(), after);
    }

    // A QML function check: null or "" accepts, a text refuses.
    void scriptCheck() {
        QJSEngine engine;
        PinEntry e;
        // The engine is declared before the entry and so is destroyed after it, which keeps the
        // script function's engine alive for as long as the entry may call it.
        e.setJsCheck(engine.evaluate("(function (pin) { return pin === '0000' ? null : 'no' })"));
        QSignalSpy done(&e, &PinEntry::done);
        type(e, "1234");
        QCOMPARE(e.error(), QString("no"));
        // No erase is needed after the refusal: the slots are already empty, so these four digits
        // form a PIN of their own.
        type(e, "0000");
        QCOMPARE(done.count(), 1);
    }

    void parentalPin() {
        FakeDialogs fake;
        // Right PIN: unlocked for the rest of the run; the next ask shows nothing.
        fake.answer("pin", QStringLiteral("5831"));
        auto right = startFlow(askParentalPin(lock()));
        QVERIFY(right->done);
        QCOMPARE(*right->value, true);
        QVERIFY(unlocked);
        QCOMPARE(fake.asked.size(), 1);
        const DialogRequest &asked = fake.asked[0];
        QCOMPARE(asked.width, 760.0);
        // The leading colons pick the app's global lookup; inside a QObject class a plain tr would
        // mean QObject::tr.
        QCOMPARE(asked.properties.value("title").toString(), ::tr("pin_required"));
        QCOMPARE(asked.properties.value("text").toString(), ::tr("pin_required_text"));
        // The flag is now set, so the flow answers true by itself: still one dialog asked and one
        // unlock.
        auto again = startFlow(askParentalPin(lock()));
        QCOMPARE(*again->value, true);
        QCOMPARE(fake.asked.size(), 1);
        QCOMPARE(unlocks, 1);
    }

    void parentalPinRefused() {
        FakeDialogs fake;
        // No answer is queued yet, so the flow stays suspended on the dialog, and the request can
        // be inspected before it is answered.
        auto dismissed = startFlow(askParentalPin(lock()));
        QCOMPARE(fake.waiting(), QStringList({"pin"}));
        // The pad's check is the stored PIN's.
        auto *check = fake.asked[0].properties.value("checker").value<PinCheck *>();
        QVERIFY(check);
        // An empty optional means accepted, hence the negation for the right PIN.
        QVERIFY(!(*check)("5831"));
        QCOMPARE((*check)("0000").value_or(QString()), ::tr("pin_confirm_wrong"));
        // An invalid QVariant stands for a dialog closed without a PIN, which the flow turns into
        // false.
        fake.answer("pin", QVariant());
        QCOMPARE(*dismissed->value, false);
        // The dialog's answer is not taken as proof: 1111 comes back from it and the flow still
        // ends in false without unlocking.
        fake.answer("pin", QStringLiteral("1111")); // only the stored PIN opens
        auto wrong = startFlow(askParentalPin(lock()));
        QCOMPARE(*wrong->value, false);
        QVERIFY(!unlocked);
        // A lock with no functions set is refused without a dialog, so the count stays at the two
        // earlier asks.
        auto noLock = startFlow(askParentalPin(ParentalLock{}));
        QCOMPARE(*noLock->value, false);
        QCOMPARE(fake.asked.size(), 2);
    }

    // The session's flag and stored PIN; resetting the flag locks again.
    void sessionLock() {
        FakeClockGuard clock;
        AppLog log;
        auto prefs = std::make_unique<AppPrefs>(KvStore::inMemory());
        // The write is waited for here because the prefs are moved into the session next.
        syncWait(prefs->setParentalPin(QStringLiteral("2468")));
        auto session = std::make_unique<AppSession>(QString(), log, PlatformInfo::desktop(), std::move(prefs));
        FakeDialogs fake;
        fake.answer("pin", QStringLiteral("5831")); // the default no longer opens
        auto old = startFlow(askParentalPin(parentalLockOf(session.get())));
        QCOMPARE(*old->value, false);
        fake.answer("pin", QStringLiteral("2468"));
        auto right = startFlow(askParentalPin(parentalLockOf(session.get())));
        QCOMPARE(*right->value, true);
        QVERIFY(session->adultUnlocked());
        session->setAdultUnlocked(false);
        auto again = startFlow(askParentalPin(parentalLockOf(session.get())));
        QCOMPARE(fake.waiting(), QStringList({"pin"}));
        fake.answer("pin", QVariant());
        QCOMPARE(*again->value, false);
        // This lock is kept past its session. Its functions must then report locked and no PIN
        // instead of reaching into the destroyed object.
        const ParentalLock gone = parentalLockOf(session.get());
        session.reset();
        QVERIFY(!gone.unlocked());
        QCOMPARE(gone.storedPin(), QString());
    }

    void pinSteps() {
        FakeDialogs fake;
        fake.answer("pin_step", QStringLiteral("1234"));
        auto any = startFlow(askPinStep("Novo PIN", "Digite", {}));
        // The first star opens the finished flow's result, the second the optional PIN inside it.
        // With no check given, any PIN is passed on.
        QCOMPARE(**any->value, QString("1234"));
        QCOMPARE(fake.asked[0].properties.value("title").toString(), QString("Novo PIN"));
        // Asked before the answer this time, so the flow finishes only when the dismissal arrives.
        auto back = startFlow(askPinStep("Novo PIN", "Digite", {}));
        fake.answer("pin_step", QVariant());
        QVERIFY(back->done);
        QVERIFY(!back->value->has_value());
        // A PIN that fails the check gives the same empty result as a dismissed dialog; the caller
        // can't tell them apart.
        fake.answer("pin_step", QStringLiteral("9999"));
        auto checked = startFlow(askPinStep("PIN atual", "Digite", only("5831")));
        QVERIFY(!checked->value->has_value());
    }
};

QTEST_GUILESS_MAIN(TestUiPinPad)
#include "test_ui_pin_pad.moc"
