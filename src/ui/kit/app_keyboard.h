#pragma once
// The on-screen keyboard of the television: the text being typed, its layers
// (letters with a number row, symbols, accents; or a numeric keypad), the caps
// toggle, and focus moves by geometry in columns, so that Up and Down keep a
// straight line across rows of different lengths. The view (AppKeyboard.qml)
// draws the rows and asks this state where each arrow goes.

#include "ui/kit/dialog_service.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <optional>

class AppKeyboardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by showAppKeyboard")
    Q_PROPERTY(QString hint READ hint CONSTANT)
    Q_PROPERTY(bool numeric READ numeric CONSTANT)
    Q_PROPERTY(bool obscure READ obscure CONSTANT)
    Q_PROPERTY(int columns READ columns CONSTANT)
    Q_PROPERTY(QString firstKey READ firstKey CONSTANT)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString shownText READ shownText NOTIFY textChanged)
    Q_PROPERTY(bool caps READ caps NOTIFY layoutChanged)
    Q_PROPERTY(Layer layer READ layer NOTIFY layoutChanged)
    Q_PROPERTY(QVariantList rows READ rowsForView NOTIFY layoutChanged)
    Q_PROPERTY(bool closed READ closed NOTIFY closedChanged)
public:
    enum Layer { Letters, Symbols, Accents };
    Q_ENUM(Layer)
    enum Action { TypeChar, ToggleCaps, ToggleSymbols, ToggleAccents, Space, Erase, Clear, Confirm };
    Q_ENUM(Action)

    struct Key {
        QString label;   // for character keys, what it types
        QString icon;
        QString spoken;  // empty: the label
        int span = 1;
        bool on = false;
        bool primary = false;
        Action action = TypeChar;
    };
    struct Row {
        QString id;
        QList<Key> keys;
    };

    static constexpr qint64 kReopenGuardMs = 400;

    explicit AppKeyboardState(const KeyboardRequest &request, QObject *parent = nullptr);

    QString hint() const { return m_hint; }
    bool numeric() const { return m_numeric; }
    bool obscure() const { return m_obscure; }
    int columns() const { return m_numeric ? 3 : 10; }
    QString firstKey() const { return m_numeric ? QStringLiteral("0:0") : QStringLiteral("1:0"); }
    QString text() const { return m_text; }
    // What the field shows: the text, or one dot per character when obscured.
    QString shownText() const;
    bool caps() const { return m_caps; }
    Layer layer() const { return m_layer; }
    bool closed() const { return m_closed; }

    QList<Row> rows() const;
    // Where a row starts, in columns: rows are centred on the grid.
    qreal rowStart(const Row &row) const;
    QVariantList rowsForView() const;

    // Runs the action of the key at `pos` ("row:index", as "1:0").
    Q_INVOKABLE void press(const QString &pos);
    void type(const QString &s);
    // Removes the last character as the viewer sees it (an emoji, a letter with its accent).
    void erase();
    void clear();
    void toggleCaps();
    void toggleLayer(Layer layer);
    Q_INVOKABLE void close(bool confirmed);

    // The key an arrow (Qt::Key_Left ... Key_Down) goes to from `pos`: `pos`
    // itself at an edge, empty when `pos` is no key.
    Q_INVOKABLE QString move(const QString &pos, int key);
    // A key the focused key did not take: Backspace or Delete erase, a printable
    // character is typed (in numeric mode only digits; others are swallowed).
    Q_INVOKABLE bool typeKey(int key, const QString &text);

    // Within the guard time after a keyboard closed: a press that closed one
    // must not open the next.
    static bool justClosed();
    static void resetForTest();

signals:
    void textChanged();
    void layoutChanged();
    void closedChanged();
    void closedWith(const QString &text, bool confirmed);

private:
    QString m_hint;
    bool m_numeric = false;
    bool m_obscure = false;
    QString m_text;
    bool m_caps = false;
    Layer m_layer = Letters;
    bool m_closed = false;
    std::optional<qreal> m_aim;
};

// Opens the keyboard over the app; nothing when it went away without closing.
QCoro::Task<std::optional<AppKeyboardResult>> showAppKeyboard(KeyboardRequest request);

// The keyboard for a text item whose `text` property holds the field's text:
// opens it with that text (unless one closed just now) and writes a changed
// text back with the cursor at its end, also after Back. Nothing when no
// keyboard opened or the field went away meanwhile.
struct FieldKeyboardResult {
    AppKeyboardResult answer;
    bool changed = false;
};
QCoro::Task<std::optional<FieldKeyboardResult>> appKeyboardForField(QObject *input, KeyboardRequest request);

// Text fields take the on-screen keyboard exactly in the television environment.
class QQuickItem;
bool usesAppKeyboard(const QQuickItem *view);
