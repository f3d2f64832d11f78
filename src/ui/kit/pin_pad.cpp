/*
 * Collects a four-digit entry, judges it and runs the dialogs that ask for one. PinEntry accepts
 * or refuses at the fourth digit through its check, while pinDialog hands a C++ check to the view
 * and returns the dialog's answer. Both ask functions test that answer again before using it. The
 * parental question works through a ParentalLock, either passed in or the one kept in g_lock.
 */
#include "ui/kit/pin_pad.h"

#include "prefs/app_prefs.h"
#include "session/app_session.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_strings.h"

namespace {
ParentalLock g_lock;

// The typed text is tried before the key code: "7" gives 7 whatever the key, while Key_1 with the
// text "!" falls through to the key and gives 1.
std::optional<int> digitOfKey(int key, const QString &text) {
    if (text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9') return text.at(0).unicode() - u'0';
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key - Qt::Key_0;
    return std::nullopt;
}

QCoro::Task<QVariant> pinDialog(QString name, QString title, QString text, PinCheckFn check) {
    DialogRequest request;
    request.name = std::move(name);
    request.source = kitQml(QStringLiteral("PinDialog.qml"));
    request.width = 760;
    auto *checker = new PinCheck(std::move(check));
    request.properties = {
        {QStringLiteral("title"), title},
        {QStringLiteral("text"), text},
        {QStringLiteral("checker"), QVariant::fromValue(checker)},
    };
    const QVariant answer = co_await showV2Dialog(std::move(request));
    // The checker has no parent and is needed while the dialog is open, so it is released only
    // after the answer.
    checker->deleteLater();
    co_return answer;
}
} // namespace

void PinEntry::setChecker(PinCheck *checker) {
    if (m_checker == checker) return;
    m_checker = checker;
    emit checkerChanged();
}

void PinEntry::setJsCheck(const QJSValue &fn) {
    m_jsCheck = fn;
    emit checkerChanged();
}

std::optional<QString> PinEntry::judge(const QString &pin) const {
    // A std::function check wins over a PinCheck, and that over a QML function; with none set, a
    // full entry is accepted.
    if (m_check) return m_check(pin);
    if (m_checker) return (*m_checker)(pin);
    if (m_jsCheck.isCallable()) {
        const QJSValue r = QJSValue(m_jsCheck).call({pin});
        if (r.isNull() || r.isUndefined()) return std::nullopt;
        const QString error = r.toString();
        if (error.isEmpty()) return std::nullopt;
        return error;
    }
    return std::nullopt;
}

void PinEntry::typeDigit(int digit) {
    // Out-of-range digits and those typed onto a full entry are dropped. An accepted entry keeps
    // its four digits, so it stays full until one is erased.
    if (digit < 0 || digit > 9 || m_entered.size() >= kLength) return;
    m_entered += QChar(u'0' + digit);
    m_error.reset();
    if (m_entered.size() < kLength) {
        emit changed();
        return;
    }
    const QString pin = m_entered;
    if (auto error = judge(pin)) {
        m_error = *error;
        m_entered.clear();
        emit changed();
        return;
    }
    emit changed();
    emit done(pin);
}

void PinEntry::erase() {
    if (m_entered.isEmpty()) return;
    m_entered.chop(1);
    emit changed();
}

bool PinEntry::typeKey(int key, const QString &text, int) {
    if (auto d = digitOfKey(key, text)) {
        typeDigit(*d);
        return true;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        if (m_entered.isEmpty()) return false; // goes on to Back
        erase();
        return true;
    }
    return false;
}

void setParentalLock(ParentalLock lock) { g_lock = std::move(lock); }
const ParentalLock &parentalLock() { return g_lock; }

ParentalLock parentalLockOf(AppSession *session) {
    // Held weakly, since the lock's functions can outlive the session.
    QPointer<AppSession> s(session);
    return ParentalLock{
        [s] { return s && s->adultUnlocked(); },
        [s] {
            if (s) s->setAdultUnlocked(true);
        },
        [s] { return s ? s->prefs().parentalPin() : QString(); },
    };
}

QCoro::Task<bool> askParentalPin() { return askParentalPin(g_lock); }

QCoro::Task<bool> askParentalPin(ParentalLock lock) {
    if (lock.unlocked && lock.unlocked()) co_return true;
    if (!lock.storedPin) co_return false;
    auto stored = lock.storedPin;
    PinCheckFn check = [stored](const QString &pin) -> std::optional<QString> {
        // The stored PIN is read at each check, so a change made while the dialog is open counts.
        if (pin == stored()) return std::nullopt;
        return ::tr(QStringLiteral("pin_confirm_wrong"));
    };
    const QVariant answer =
        co_await pinDialog(QStringLiteral("pin"), ::tr(QStringLiteral("pin_required")),
                           ::tr(QStringLiteral("pin_required_text")), std::move(check));
    // Only the stored PIN opens, whatever closed the dialog.
    const bool right = answer.typeId() == QMetaType::QString && answer.toString() == stored();
    if (right && lock.unlock) lock.unlock();
    co_return right;
}

QCoro::Task<std::optional<QString>> askPinStep(QString title, QString text, PinCheckFn check) {
    // The accept-all check keeps the later direct call valid, since calling an empty std::function
    // throws.
    if (!check) check = [](const QString &) -> std::optional<QString> { return std::nullopt; };
    const QVariant answer = co_await pinDialog(QStringLiteral("pin_step"), std::move(title), std::move(text), check);
    // An answer that is not a string counts as no PIN.
    if (answer.typeId() != QMetaType::QString) co_return std::nullopt;
    // The dialog answers only accepted entries; a fake may not.
    const QString pin = answer.toString();
    if (pin.size() != PinEntry::kLength || check(pin)) co_return std::nullopt;
    co_return pin;
}
