// The on-screen keyboard's state: layers, caps, erase by character, physical
// keys, and focus moves by columns.
#include "base/clock.h"
#include "ui/kit/app_keyboard.h"
#include "ui/kit/ui_strings.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Rows as text, the bottom row by its labels: "1234567890|qwertyuiop|...|ABC #+= áç ...".
QString layout(const AppKeyboardState &kb) {
    // A key with an icon is written as [icon] even if it has a label. Only the row with id "L" is
    // joined with spaces, because its labels run to several characters; the other rows read as one
    // word.
    QStringList rows;
    for (const auto &row : kb.rows()) {
        QStringList labels;
        for (const auto &key : row.keys) labels << (key.icon.isEmpty() ? key.label : QStringLiteral("[") + key.icon + "]");
        rows << (row.id == QLatin1String("L") ? labels.join(' ') : labels.join(QString()));
    }
    return rows.join('|');
}

// A position is the row id, a colon and the index from zero, as in "L:0". The first match in row
// order wins, and a label that is not in the current layer gives an empty string.
QString posOf(const AppKeyboardState &kb, const QString &label) {
    for (const auto &row : kb.rows())
        for (int i = 0; i < row.keys.size(); ++i)
            if (row.keys[i].label == label) return row.id + ":" + QString::number(i);
    return {};
}

// The way back from posOf, except that a key without a label answers with its icon, so a move that
// lands on one still has a name to compare.
QString labelAt(const AppKeyboardState &kb, const QString &pos) {
    for (const auto &row : kb.rows())
        for (int i = 0; i < row.keys.size(); ++i)
            if (row.id + ":" + QString::number(i) == pos) return row.keys[i].label.isEmpty() ? row.keys[i].icon : row.keys[i].label;
    return {};
}
} // namespace

class TestUiAppKeyboard : public QObject {
    Q_OBJECT
private slots:
    void layers_data() {
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<QStringList>("presses"); // bottom-row keys pressed first, by label
        QTest::addColumn<QString>("rows");
        // The first label names the case a press switches to: "ABC" while the letters are small,
        // "abc" once caps is on.
        const QString bottom = QStringLiteral("ABC #+= áç espaço [close] Limpar OK");
        QTest::newRow("letters") << false << QStringList{}
            << "1234567890|qwertyuiop|asdfghjkl|zxcvbnm|" + bottom;
        QTest::newRow("caps") << false << QStringList{"ABC"}
            << "1234567890|QWERTYUIOP|ASDFGHJKL|ZXCVBNM|abc #+= áç espaço [close] Limpar OK";
        // Here "abc" stands twice: at L:0 because caps is still on under the symbols, and at L:1
        // because the symbols key now leads back to the letters.
        QTest::newRow("symbols ignore caps") << false << QStringList{"ABC", "#+="}
            << "1234567890|@.-_/:?&=|!#$%*+()[]|{}<>|\\`~^|,;'\"|abc abc áç espaço [close] Limpar OK";
        QTest::newRow("accents with caps") << false << QStringList{"ABC", "áç"}
            << "ÁÀÂÃÄ|ÉÈÊËÇ|ÍÌÎÏÑ|ÓÒÔÕÖ|ÚÙÛÜº|abc #+= abc espaço [close] Limpar OK";
        // The layers replace each other: opening the symbols from the accents turns the accents
        // key back to "áç", and only the symbols key reads "abc".
        QTest::newRow("accents then symbols") << false << QStringList{"áç", "#+="}
            << "1234567890|@.-_/:?&=|!#$%*+()[]|{}<>|\\`~^|,;'\"|ABC abc áç espaço [close] Limpar OK";
        QTest::newRow("symbols twice") << false << QStringList{"#+=", "abc"} << "1234567890|qwertyuiop|asdfghjkl|zxcvbnm|" + bottom;
        QTest::newRow("numeric") << true << QStringList{} << "123|456|789|[close] 0 OK";
    }
    void layers() {
        QFETCH(bool, numeric);
        QFETCH(QStringList, presses);
        QFETCH(QString, rows);
        KeyboardRequest r;
        r.numeric = numeric;
        AppKeyboardState kb(r);
        for (const QString &label : presses) {
            // With caps on, "abc" can stand at both L:0 and L:1 and posOf would return the first,
            // the caps key. In the presses it means the symbols key, so its place is fixed.
            const QString pos = label == "abc" ? QStringLiteral("L:1") : posOf(kb, label);
            // Stops at a label that the current layer lacks, since posOf then gives an empty
            // string, and at one found outside the bottom row.
            QVERIFY2(pos.startsWith("L:"), qPrintable(label));
            kb.press(pos);
        }
        QCOMPARE(layout(kb), rows);
    }

    // Each row is centred on the grid: the nine-key row starts half a column in.
    void rowStarts() {
        // The grid has ten columns, so nine keys start at (10 - 9) / 2 = 0.5 and seven at (10 - 7)
        // / 2 = 1.5. The bottom row has seven keys too but starts at 0, so the count of keys alone
        // does not give the start.
        AppKeyboardState kb(KeyboardRequest{});
        const auto rows = kb.rows();
        QCOMPARE(kb.rowStart(rows[0]), 0.0);
        QCOMPARE(kb.rowStart(rows[2]), 0.5);
        QCOMPARE(kb.rowStart(rows[3]), 1.5);
        QCOMPARE(kb.rowStart(rows[4]), 0.0);
        // Focus starts below the digits on the letter keyboard, but on the top row of the numeric
        // one.
        QCOMPARE(kb.firstKey(), QString("1:0"));
        KeyboardRequest n;
        n.numeric = true;
        AppKeyboardState pad(n);
        QCOMPARE(pad.columns(), 3);
        QCOMPARE(pad.firstKey(), QString("0:0"));
    }

    void typingKeys() {
        AppKeyboardState kb(KeyboardRequest{});
        QSignalSpy changes(&kb, &AppKeyboardState::textChanged);
        kb.press(posOf(kb, "q"));
        kb.press("L:0"); // caps
        kb.press(posOf(kb, "W"));
        kb.press("L:3"); // space
        // Caps stays on across the layer change, so the next key is "Á" and not "á". Its position
        // has to be looked up after this press, because posOf reads the rows as they are now.
        kb.press("L:2"); // accents
        kb.press(posOf(kb, "Á"));
        QCOMPARE(kb.text(), QString("qW Á"));
        kb.press("L:4"); // erase
        QCOMPARE(kb.text(), QString("qW "));
        kb.press("L:5"); // clear
        QCOMPARE(kb.text(), QString());
        kb.press("L:4"); // erase on empty: nothing
        // The six are q, W, space, Á, the erase and the clear. Caps, accents and the erase on
        // empty text leave the text as it was and send no signal.
        QCOMPARE(changes.count(), 6);
    }

    void eraseRemovesWholeCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("left");
        QTest::newRow("letter") << "abc" << "ab";
        QTest::newRow("empty") << "" << "";
        // The e and the combining accent are two code units but one character on screen, so one
        // erase takes both and leaves "caf", not "cafe".
        QTest::newRow("combining accent") << QString::fromUtf8("cafe\u0301") << "caf";
        QTest::newRow("emoji") << QString::fromUtf8("ok👍") << "ok";
        // The thumb and its skin tone are two code points, each a surrogate pair; removing less
        // than all four units would leave a plain thumb or half a pair.
        QTest::newRow("skin tone") << QString::fromUtf8("a👍🏽") << "a";
        QTest::newRow("family") << QString::fromUtf8("x👨‍👩‍👧") << "x";
        // A flag is a pair of regional indicators. Of the four in a row only the last two may go,
        // so the erase has to pair them up correctly.
        QTest::newRow("flag") << QString::fromUtf8("🇧🇷🇧🇷") << QString::fromUtf8("🇧🇷");
    }
    void eraseRemovesWholeCharacters() {
        QFETCH(QString, text);
        QFETCH(QString, left);
        KeyboardRequest r;
        r.text = text;
        AppKeyboardState kb(r);
        kb.erase();
        QCOMPARE(kb.text(), left);
    }

    void obscuredTextShowsDots() {
        KeyboardRequest r;
        r.text = QString::fromUtf8("ab\u00e7");
        r.obscure = true;
        AppKeyboardState kb(r);
        QCOMPARE(kb.shownText(), QString::fromUtf8("•••"));
        // The emoji takes two UTF-16 units but adds a single dot, so the dots cannot come from the
        // string's length.
        kb.type(QString::fromUtf8("👍"));
        QCOMPARE(kb.shownText(), QString::fromUtf8("••••"));
    }

    void physicalKeys_data() {
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        // What typeKey returns: true when the keyboard has used up the key, false when the caller
        // still has to act on it.
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("after");
        // The typed letter comes from the event's text, so a capital arrives as "A" although the
        // on-screen caps is off.
        QTest::newRow("letter as it comes") << false << int(Qt::Key_A) << "A" << true << "12A";
        QTest::newRow("space types") << false << int(Qt::Key_Space) << " " << true << "12 ";
        QTest::newRow("backspace erases") << false << int(Qt::Key_Backspace) << "\b" << true << "1";
        QTest::newRow("delete erases") << false << int(Qt::Key_Delete) << "" << true << "1";
        QTest::newRow("enter activates the key") << false << int(Qt::Key_Return) << "\r" << false << "12";
        QTest::newRow("escape goes back") << false << int(Qt::Key_Escape) << "\x1b" << false << "12";
        QTest::newRow("arrow") << false << int(Qt::Key_Left) << "" << false << "12";
        // The key carries text, but a control character is not typed, and without the Backspace or
        // Delete key code it does not erase either.
        QTest::newRow("del char") << false << int(Qt::Key_unknown) << "\x7f" << false << "12";
        QTest::newRow("numeric digit") << true << int(Qt::Key_7) << "7" << true << "127";
        // Counts as handled although nothing is typed, so the letter goes no further than the
        // keyboard.
        QTest::newRow("numeric swallows letters") << true << int(Qt::Key_A) << "a" << true << "12";
    }
    void physicalKeys() {
        QFETCH(bool, numeric);
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(bool, handled);
        QFETCH(QString, after);
        KeyboardRequest r;
        r.text = QStringLiteral("12");
        r.numeric = numeric;
        AppKeyboardState kb(r);
        QCOMPARE(kb.typeKey(key, text), handled);
        QCOMPARE(kb.text(), after);
    }

    // Focus moves by geometry: Up and Down keep the remembered column.
    void moves_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("keys"); // U D L R
        QTest::addColumn<QStringList>("lands");
        // The aim is the middle of a key: 0.5 for "q", kept through "a" and "z". Right sets it
        // anew to the middle of "x", 1.5 + 1 + 0.5 = 3.0, which is also the middle of "d".
        QTest::newRow("down, down, right, up") << "q" << "DDRU" << QStringList{"a", "z", "x", "d"};
        // Nine steps right reach "p" with aim 9.5. Going down keeps that aim, though "l" has its
        // middle at 9.0 and "m" at 8.0, so the last step still ends on OK.
        QTest::newRow("boundaries go right") << "q" << "RRRRRRRRRDDD"
            << QStringList{"w", "e", "r", "t", "y", "u", "i", "o", "p", "l", "m", "OK"};
        QTest::newRow("space then up") << "q" << "DDDRRRU" << QStringList{"a", "z", "ABC", "#+=", "áç", "espaço", "v"};
        // A move against an edge returns the same position, not an empty one, so focus is never
        // lost there.
        QTest::newRow("edges hold") << "1" << "LUR" << QStringList{"1", "1", "2"};
        QTest::newRow("last of row") << "OK" << "RD" << QStringList{"OK", "OK"};
    }
    void moves() {
        QFETCH(QString, from);
        QFETCH(QString, keys);
        QFETCH(QStringList, lands);
        AppKeyboardState kb(KeyboardRequest{});
        // One state serves the whole run, since it remembers the aim between moves; only the
        // position is handed back in.
        QString pos = posOf(kb, from);
        QStringList got;
        for (QChar k : keys) {
            const int key = k == 'U' ? Qt::Key_Up : k == 'D' ? Qt::Key_Down : k == 'L' ? Qt::Key_Left : Qt::Key_Right;
            pos = kb.move(pos, key);
            got << labelAt(kb, pos);
        }
        QCOMPARE(got, lands);
    }

    // An unknown row, an index past the row's end and an empty position all give an empty string,
    // unlike a real key at an edge, which keeps its place.
    void moveFromNowhere() {
        AppKeyboardState kb(KeyboardRequest{});
        QCOMPARE(kb.move(QStringLiteral("9:0"), Qt::Key_Down), QString());
        QCOMPARE(kb.move(QStringLiteral("1:99"), Qt::Key_Down), QString());
        QCOMPARE(kb.move(QString(), Qt::Key_Down), QString());
    }

    // The aim survives a layer change.
    void aimAcrossLayers() {
        AppKeyboardState kb(KeyboardRequest{});
        QCOMPARE(labelAt(kb, kb.move(posOf(kb, "o"), Qt::Key_Right)), QString("p")); // aim 9.5
        // The accent rows have five keys. Straight below "á" is "é", while the kept aim points at
        // the far right end, where "ç" is.
        kb.toggleLayer(AppKeyboardState::Accents);
        // From "á" the aim is still 9.5: the key nearest to it, not the one below.
        QCOMPARE(labelAt(kb, kb.move("0:0", Qt::Key_Down)), QString("ç"));
    }

    void followsTheLanguage() {
        AppKeyboardState kb(KeyboardRequest{});
        QSignalSpy relaid(&kb, &AppKeyboardState::layoutChanged);
        Strings::setLang("en");
        QCOMPARE(relaid.count(), 1);
        QCOMPARE(kb.rows().last().keys[3].label, QString("space"));
        // Besides checking the second switch, this restores the language in which the other cases
        // spell their labels.
        Strings::setLang("pt");
        QCOMPARE(kb.rows().last().keys[3].label, QString::fromUtf8("espaço"));
    }

    void closesOnce() {
        FakeClockGuard clock;
        // The mark of a recent close is shared by all keyboard states, so one left by an earlier
        // test has to be wiped first.
        AppKeyboardState::resetForTest();
        AppKeyboardState kb(KeyboardRequest{});
        QSignalSpy closed(&kb, &AppKeyboardState::closedWith);
        kb.type(QStringLiteral("a"));
        kb.press("L:6"); // OK
        // The first close wins: this one sends no second signal and does not turn the confirmed
        // answer into an unconfirmed one.
        kb.close(false);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed[0][0].toString(), QString("a"));
        QCOMPARE(closed[0][1].toBool(), true);
        kb.type(QStringLiteral("b")); // closed: nothing more is typed
        QCOMPARE(kb.text(), QString("a"));
        QVERIFY(AppKeyboardState::justClosed());
        // The mark lasts less than 400 ms, and under the guard time moves only by this call.
        clock.clock.advance(400);
        QVERIFY(!AppKeyboardState::justClosed());
    }
};

QTEST_GUILESS_MAIN(TestUiAppKeyboard)
#include "test_ui_app_keyboard.moc"
