#pragma once
// The parental PIN: the four-digit entry behind the PIN pad, the question
// that unlocks adult content for the rest of the run (askParentalPin) and the
// single dialog step of the change-PIN flow (askPinStep).

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// Judges a full entry: an error text to show, or nothing to accept.
using PinCheckFn = std::function<std::optional<QString>(const QString &pin)>;

// A check handed from C++ to the pad's view.
class PinCheck : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the PIN dialogs")
public:
    explicit PinCheck(PinCheckFn fn, QObject *parent = nullptr) : QObject(parent), m_fn(std::move(fn)) {}
    std::optional<QString> operator()(const QString &pin) const { return m_fn ? m_fn(pin) : std::nullopt; }

private:
    PinCheckFn m_fn;
};

// The digits typed so far and the error of the last refused entry.
class PinEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    // A C++ check, or a QML function (pin) → error text, null or "" to accept.
    Q_PROPERTY(PinCheck *checker READ checker WRITE setChecker NOTIFY checkerChanged)
    Q_PROPERTY(QJSValue check READ jsCheck WRITE setJsCheck NOTIFY checkerChanged)
public:
    static constexpr int kLength = 4;

    explicit PinEntry(QObject *parent = nullptr) : QObject(parent) {}

    int count() const { return int(m_entered.size()); }
    QString entered() const { return m_entered; }
    QString error() const { return m_error.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }

    PinCheck *checker() const { return m_checker; }
    void setChecker(PinCheck *checker);
    QJSValue jsCheck() const { return m_jsCheck; }
    void setJsCheck(const QJSValue &fn);
    void setCheck(PinCheckFn fn) { m_check = std::move(fn); }

    // Typing a fourth digit runs the check: accepted, `done`; refused, the
    // error shows and the entry starts again.
    Q_INVOKABLE void typeDigit(int digit);
    // Removes the last digit; the error stays until the next digit.
    Q_INVOKABLE void erase();
    // A key seen by the pad: digits type, Backspace and Delete erase while
    // there is something to erase. True when the key was used.
    Q_INVOKABLE bool typeKey(int key, const QString &text, int modifiers = 0);

signals:
    void changed();
    void checkerChanged();
    void done(const QString &pin);

private:
    std::optional<QString> judge(const QString &pin) const;
    QString m_entered;
    std::optional<QString> m_error;
    QPointer<PinCheck> m_checker;
    QJSValue m_jsCheck;
    PinCheckFn m_check;
};

// What the PIN question needs of the session: whether adult content is
// unlocked for this run, how to unlock it, and the stored PIN.
struct ParentalLock {
    std::function<bool()> unlocked;
    std::function<void()> unlock;
    std::function<QString()> storedPin;
};
// The session installs its lock here; without one, adult content stays locked.
void setParentalLock(ParentalLock lock);
const ParentalLock &parentalLock();
// The lock of a session: its adult-unlocked flag and the PIN its preferences
// store. A session that has gone counts as locked.
class AppSession;
ParentalLock parentalLockOf(AppSession *session);

// True when adult content may be opened: at once when unlocked, else after
// the right PIN (which unlocks it for the rest of the run).
QCoro::Task<bool> askParentalPin();
QCoro::Task<bool> askParentalPin(ParentalLock lock);

// One PIN dialog: the accepted PIN, or nothing when dismissed. Without a
// check every four-digit entry is accepted.
QCoro::Task<std::optional<QString>> askPinStep(QString title, QString text, PinCheckFn check = {});
