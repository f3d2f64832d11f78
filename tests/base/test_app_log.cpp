// The app log: kinds, counting, the 30-event queue and its stored form,
// redaction of secrets in every form, places from stack traces, the error
// hooks, and diagnostics lines sent to a loopback server.

#include "base/app_log.h"
#include "base/clock.h"
#include "base/diag.h"
#include "base/tasks.h"
#include "support/http_server.h"
#include "support/sync_wait.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

namespace {
// Stands in for the stored queue: each write of the log becomes one list item, so tests can count
// writes as well as read them. The writer captures this, so the Sink must stay alive while its log
// can still write.
struct Sink {
    QStringList writes;
    AppLog::QueueWriter writer() {
        return [this](const QString &text) { writes << text; };
    }
};

// The device's MAC, the user name and the password. The plus sign in the password matters:
// URL-encoded it is %2B, and query-decoded it turns into a space, which gives three spellings to
// find.
AppLogSecrets secrets() { return {"A4:5E:60:C2:11:0F", "joao.silva", "s3cr3t+ok"}; }
} // namespace

class TestAppLog : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around every test function and every data row, so the
    // process-wide clock and diagnostics override don't leak from one test into the next.
    void init() { Clock::set(&m_clock); }
    void cleanup() {
        Clock::set(nullptr);
        diagOverrideForTests(std::nullopt);
    }

    // A kind outside the known set, or a null one, doesn't lose the event: it is filed under the
    // general app kind.
    void unknownKindBecomesAppError() {
        AppLog log;
        log.add("load_error", "a");
        log.add("weird", "b");
        log.add(QString(), "c");
        QCOMPARE(log.events()[0].kind, QStringLiteral("load_error"));
        QCOMPARE(log.events()[1].kind, AppLogKind::App);
        QCOMPARE(log.events()[2].kind, AppLogKind::App);
    }

    // An event is identified by kind, message and place. The first occurrence is written at once;
    // repeats only raise the count in memory and mark the log dirty until persist() stores them.
    void repeatsAreCountedNotWritten() {
        AppLog log;
        Sink sink;
        log.attach(sink.writer(), {});
        QVERIFY(sink.writes.isEmpty());  // nothing before, nothing stored: nothing to write
        const qint64 first = m_clock.nowMs() / 1000;
        for (int i = 0; i < 5; ++i) {
            log.add("player_error", "boom", std::nullopt, "player");
            m_clock.advance(3000);
        }
        QCOMPARE(log.events().size(), 1);
        QCOMPARE(log.events()[0].count, 5);
        // The clock moved 3 s after each add, yet the event keeps the time of its first
        // occurrence.
        QCOMPARE(log.events()[0].at, first);
        QCOMPARE(sink.writes.size(), 1);
        QVERIFY(log.dirty());
        log.persist();
        QCOMPARE(sink.writes.size(), 2);
        QCOMPARE(sink.writes.last(),
                 QStringLiteral(R"([{"kind":"player_error","msg":"boom","where":"player","count":5,"at":%1}])").arg(first));
        log.persist();  // nothing changed
        QCOMPARE(sink.writes.size(), 2);
        log.add("player_error", "boom", std::nullopt, "live");  // another place: another event
        QCOMPARE(log.events().size(), 2);
        QCOMPARE(sink.writes.size(), 3);
    }

    // Each of the 30 distinct events causes a write. The 31st is refused without a write, and the
    // oldest is not pushed out to make room: e29 stays last.
    void fullQueueDropsNewEvents() {
        AppLog log;
        Sink sink;
        log.attach(sink.writer(), {});
        for (int i = 0; i < 30; ++i) log.add("load_error", QStringLiteral("e%1").arg(i));
        QCOMPARE(sink.writes.size(), 30);
        log.add("load_error", "e30");
        QCOMPARE(log.events().size(), 30);
        QCOMPARE(sink.writes.size(), 30);
        QCOMPARE(log.events().last().msg, QStringLiteral("e29"));
        log.add("load_error", "e0");  // a held one still counts
        QCOMPARE(log.events()[0].count, 2);
    }

    void redaction_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The address is replaced as a whole, so the credentials in its query go with it.
        QTest::newRow("provider address with credentials in its query")
            << "GET http://srv.example:8080/player_api.php?username=joao.silva&password=s3cr3t%2Bok&action=x failed"
            << "GET <url> failed";
        // The full stop that ends the sentence is swallowed together with the address.
        QTest::newRow("player error with a stream address")
            << "Failed to open http://srv.example/live/joao.silva/s3cr3t+ok/123.m3u8." << "Failed to open <url>";
        // bob and pw are not among the known secrets; the shape of the path alone gives them away.
        QTest::newRow("stream path without scheme") << "open /live/bob/pw/77.ts: 404" << "open /live/*/*/77.ts: 404";
        QTest::newRow("path kind keeps its case") << "at /Movie/bob/pw/9.mp4" << "at /Movie/*/*/9.mp4";
        // Without a /live/ or /movie/ segment the shape says nothing, so here only the provider's
        // own values are replaced.
        QTest::newRow("root stream form with the list's credentials")
            << "srv.example:80/joao.silva/s3cr3t+ok/123.ts stalled" << "srv.example:80/*/*/123.ts stalled";
        QTest::newRow("password URL-encoded") << "pw=s3cr3t%2Bok" << "pw=*";
        // A decoder that reads + as a space yields this spelling of the password.
        QTest::newRow("password query-decoded") << "pass 's3cr3t ok'" << "pass '*'";
        QTest::newRow("user name upper case") << "user JOAO.SILVA left" << "user * left";
        // Values nobody announced are found by the name in front of them, and the whole pair goes,
        // name included.
        QTest::newRow("name-colon-value pairs") << "login {username: bob, password: hunter2} refused"
                                                << "login {} refused";
        // (no raw string here: moc misreads a backslash inside one)
        QTest::newRow("JSON members") << "body {\"username\":\"bob\",\"password\":\"x\\\"y\",\"a\":1}"
                                      << "body {\"a\":1}";
        // The question mark disappears with the first pair, which leaves the & of the next
        // parameter directly after the path.
        QTest::newRow("query pairs") << "player_api.php?username=bob&password=pw&action=get" << "player_api.php&action=get";
        QTest::newRow("MAC with colons") << "mac 00:1A:2b:3C:4d:5E seen" << "mac <mac> seen";
        QTest::newRow("MAC with dashes") << "mac 00-1a-2b-3c-4d-5e" << "mac <mac>";
        // Six pairs count as a MAC only when the separator is the same throughout.
        QTest::newRow("MAC with mixed separators stays") << "00:1a-2b:3c:4d:5e" << "00:1a-2b:3c:4d:5e";
        // These are the twelve digits of the provider's MAC in lower case, with nothing between
        // them.
        QTest::newRow("device MAC without separators") << "id=a45e60c2110f;" << "id=<mac>;";
        // Only four of the six pairs are there, one of them after a space, so the text stays as it
        // is.
        QTest::newRow("device MAC URL-encoded") << "mac=a4%3A5e%3a60%3A c2" << "mac=a4%3A5e%3a60%3A c2";
        QTest::newRow("device MAC with %3a") << "mac=a4%3a5e%3a60%3ac2%3a11%3a0f&x" << "mac=<mac>&x";
        // Encoding a second time turns the % of %3A into %25, so a colon arrives as %253A.
        QTest::newRow("device MAC twice encoded") << "m=A4%253A5E%253A60%253AC2%253A11%253A0F" << "m=<mac>";
        QTest::newRow("device MAC with dots") << "a4.5e.60.c2.11.0f" << "<mac>";
        // Non-breaking spaces count as white space too, and the ends are trimmed.
        QTest::newRow("white space collapses") << "  a \t\n b\u00a0\u00a0c  " << "a b c";
    }
    void redaction() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        AppLog log;
        log.setSecretsProvider(secrets);
        QCOMPARE(log.clean(text), expected);
    }

    // The provider is asked on every clean(), so a change of account takes effect at once and
    // values of the previous one are no longer replaced.
    void secretsFollowTheProvider() {
        AppLog log;
        AppLogSecrets now{"", "ab", "xy"};
        log.setSecretsProvider([&] { return now; });
        QCOMPARE(log.clean("ab xy abc"), QStringLiteral("ab xy abc"));  // two characters are not redacted
        now = {"", "carla", "zz"};
        QCOMPARE(log.clean("carla ab"), QStringLiteral("* ab"));
        now = {};
        QCOMPARE(log.clean("carla"), QStringLiteral("carla"));
        // With all three secrets empty, nothing may match: an empty value used as a search pattern
        // would hit at every position.
        QCOMPARE(log.clean("a(b)[c]*"), QStringLiteral("a(b)[c]*"));
        now = {"", "a+b(c)*", ""};  // taken literally
        // Both spellings are found: the plain one, whose + ( ) * would be operators in a regular
        // expression, and its percent-encoded form.
        QCOMPARE(log.clean("x a+b(c)* a%2Bb%28c%29%2A"), QStringLiteral("x * *"));
    }

    // Message and place both go through redaction, and each has its own limit: 300 units for the
    // message, 160 for the place.
    void addedEventsAreRedactedAndClipped() {
        AppLog log;
        log.setSecretsProvider(secrets);
        log.add("load_error", "list joao.silva failed", std::nullopt, "list_open http://x.example/a?b");
        QCOMPARE(log.events()[0].msg, QStringLiteral("list * failed"));
        QCOMPARE(log.events()[0].where, QStringLiteral("list_open <url>"));
        log.add("load_error", QString(400, 'm'), std::nullopt, QString(200, 'w'));
        QCOMPARE(log.events()[1].msg.size(), 300);
        QCOMPARE(log.events()[1].where.size(), 160);
    }

    void clipping_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        // One character outside the basic plane, stored as two UTF-16 units, a high and a low
        // surrogate.
        const QString pair = QString::fromUtf16(u"\U0001F600");
        QTest::newRow("short") << QString(300, 'a') << 300;
        QTest::newRow("301 units") << QString(301, 'a') << 300;
        // The pair takes units 300 and 301. A cut at 300 would keep only its first half, so the
        // clip steps back to 299.
        QTest::newRow("pair across the cut") << QString(299, 'a') + pair + "b" << 299;
        // 298 letters and the pair make exactly 300 units, so the pair stays whole and only the b
        // is cut.
        QTest::newRow("pair before the cut") << QString(298, 'a') + pair + "b" << 300;
    }
    void clipping() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(AppLog::clip(text, 300).size(), expected);
        QVERIFY(!AppLog::clip(text, 300).back().isHighSurrogate());
    }

    // Events added before attach() are merged behind the stored ones. The 28 stored events e0 to
    // e27 keep their order; the early e1 adds its 1 to the stored 2, giving 3. early0 and early1
    // then fill places 29 and 30. The merged queue is written once.
    void attachMergesStoredAndEarlyEvents() {
        AppLog log;
        log.add("load_error", "early0");
        log.add("load_error", "e1");  // also stored: counts add up
        log.add("load_error", "early1");
        log.add("load_error", "early2");
        auto stored = nlohmann::ordered_json::array();
        for (int i = 0; i < 28; ++i)
            stored.push_back({{"kind", "load_error"}, {"msg", "e" + std::to_string(i)}, {"where", ""}, {"count", 2}, {"at", 100}});
        Sink sink;
        log.attach(sink.writer(), QString::fromStdString(stored.dump()));
        QCOMPARE(log.events().size(), 30);
        QCOMPARE(log.events()[1].msg, QStringLiteral("e1"));
        QCOMPARE(log.events()[1].count, 3);
        QCOMPARE(log.events()[28].msg, QStringLiteral("early0"));
        QCOMPARE(log.events()[29].msg, QStringLiteral("early1"));  // early2 did not fit
        QCOMPARE(sink.writes.size(), 1);
        QCOMPARE(nlohmann::ordered_json::parse(sink.writes[0].toStdString()).size(), size_t(30));
    }

    // Bad items are dropped one by one while their neighbours survive. Refused here are a count of
    // 0, an unknown kind, a fractional count, a number as message, a missing time and an item that
    // isn't an object. Unlike add(), loading doesn't turn an unknown kind into the app kind.
    void storedEventsOfTheWrongShapeAreSkipped() {
        AppLog log;
        Sink sink;
        log.attach(sink.writer(),
                   R"([{"kind":"load_error","msg":"ok","where":"w","count":1,"at":5},)"
                   R"({"kind":"load_error","msg":"zero","where":"","count":0,"at":5},)"
                   R"({"kind":"other","msg":"kind","where":"","count":1,"at":5},)"
                   R"({"kind":"native_error","msg":"float","where":"","count":1.5,"at":5},)"
                   R"({"kind":"native_error","msg":7,"where":"","count":1,"at":5},)"
                   R"({"kind":"player_error","msg":"no at","where":"","count":1},)"
                   R"("text",{"kind":"app_error","msg":"last","where":"","count":4,"at":6}])");
        QCOMPARE(log.events().size(), 2);
        // The struct lists the time before the count, the other way round from the JSON: 5 is the
        // time, 1 the count.
        QCOMPARE(log.events()[0], (AppLogEvent{"load_error", "ok", "w", 5, 1}));
        QCOMPARE(log.events()[1], (AppLogEvent{"app_error", "last", "", 6, 4}));
        // What is held now differs from the stored text, so the shortened queue is written back.
        QCOMPARE(sink.writes.size(), 1);
    }

    void unreadableStoredQueueIsReplaced() {
        {
            AppLog log;
            Sink sink;
            log.attach(sink.writer(), "[{broken");
            // An empty queue is written as a null string rather than as "[]".
            QCOMPARE(sink.writes, QStringList{QString()});  // removed: nothing held
        }
        AppLog log;
        log.add("native_error", "early");
        Sink sink;
        // Valid JSON that isn't an array is treated like broken text, and the early event takes
        // its place in storage.
        log.attach(sink.writer(), R"({"not":"an array"})");
        QCOMPARE(sink.writes.size(), 1);
        QVERIFY(sink.writes[0].contains("early"));
    }

    // The place is the first frame in the app's own sources, else the first readable frame, else
    // the bare addresses, else nothing.
    void placeFromStack_data() {
        QTest::addColumn<QString>("trace");
        QTest::addColumn<QString>("expected");
        // Frames below this directory are the app's own; in the result the prefix up to src/
        // becomes lib/.
        const QString src = QStringLiteral(QUNO_SOURCE_DIR "/src/");
        // The toolkit frame on top is passed over, and the column (the final :3) is left out.
        QTest::newRow("app frame after toolkit frames")
            << "#0 QQmlEngine::warn (/usr/include/qt6/qqml.h:40)\n#1 Player::open (" + src + "ui/player/player.cpp:88:3)\n"
            << "lib/ui/player/player.cpp:88 Player::open";
        // A script frame puts the function before the @, and qrc:/ is replaced by lib/ just like
        // the source directory.
        QTest::newRow("QML frame") << "onClicked@qrc:/Quno/ui/Tile.qml:12\n" << "lib/Quno/ui/Tile.qml:12 onClicked";
        QTest::newRow("no app frame: the first readable one")
            << "#0 0x00007f12 in ??\n#1 helper (file:///opt/lib/thing.js:5)\n#2 x (/usr/a.cpp:1)" << "thing.js:5 helper";
        QTest::newRow("other file kept whole") << "/usr/include/c++/12/bits/x.h:10" << "/usr/include/c++/12/bits/x.h:10";
        // Only the virt values are reported, without leading zeros and after the build id. Three
        // are kept, so the 5 of the fourth frame is missing.
        QTest::newRow("bare addresses")
            << "*** build_id: '4f1c9a'\n#00 abs 000000723d6346d7 virt 00000000001ed6d7 _kInstr+0x1e26d7\n"
               "#01 abs 000000723d6340aa virt 00000000000000aa\n#02 abs 1 virt 0000000000000000\n#03 abs 2 virt 5"
            << "build 4f1c9a virt 1ed6d7 aa 0";
        QTest::newRow("addresses without build id") << "#0 0x0000000000401a2f\n" << "virt 401a2f";
        QTest::newRow("nothing readable") << "garbage\n" << "";
    }
    void placeFromStack() {
        QFETCH(QString, trace);
        QFETCH(QString, expected);
        QCOMPARE(AppLog::whereFrom(StackTrace::parse(trace)), expected);
        QCOMPARE(AppLog::whereFrom(std::nullopt), QString());
    }

    // The kind follows the exception's type: both platform errors become native_error, everything
    // else app_error. A thrown value that isn't a std::exception has no text, so the name of its
    // type serves as the message.
    void uncaughtErrorsKinds() {
        AppLog log;
        log.addError(std::make_exception_ptr(PlatformCallError("channel quno/device failed")));
        log.addError(std::make_exception_ptr(MissingPlatformImplementation("no setOrientation")));
        log.addError(std::make_exception_ptr(std::runtime_error("bad state")));
        log.addError(std::make_exception_ptr(42));
        QCOMPARE(log.events()[0].kind, QStringLiteral("native_error"));
        QCOMPARE(log.events()[1].kind, QStringLiteral("native_error"));
        QCOMPARE(log.events()[2], (AppLogEvent{"app_error", "bad state", "", log.events()[2].at, 1}));
        QCOMPARE(log.events()[3].msg, QStringLiteral("int"));
    }

    // The hooks feed the log from three sources: tasks nobody awaits, critical Qt messages, and
    // warnings that come from a QML file. The name given to runDetached becomes the place of the
    // event.
    void hooksCatchTaskErrorsQtErrorsAndQmlErrors() {
        AppLog log;
        installErrorHooks(log);
        runDetached([]() -> QCoro::Task<> {
            // The co_return after the throw is never reached, but it makes the lambda a coroutine.
            // Without it the exception would leave the call itself and not end up in the task.
            throw std::runtime_error("detached failed");
            co_return;
        }(), "list_bg");
        // Detached errors keep their kind and, for non-standard ones, their type.
        runDetached([]() -> QCoro::Task<> {
            throw PlatformCallError("channel gone");
            co_return;
        }(), "native_call");
        runDetached([]() -> QCoro::Task<> {
            throw 7;
            co_return;
        }(), "odd_throw");
        qCritical("disk full");
        // Built by hand so that the warning carries a QML file and line, as one from the engine
        // does. That origin is what sets it apart from the ordinary warning below, which is not
        // recorded.
        QMessageLogger("qrc:/Quno/ui/Home.qml", 31, nullptr).warning("TypeError: x is undefined");
        qWarning("ordinary warning");
        removeErrorHooks();
        qCritical("after removal");
        // Three tasks, one critical message and one QML warning; the ordinary warning and the
        // message after removal are absent.
        QCOMPARE(log.events().size(), 5);
        QCOMPARE(log.events()[0], (AppLogEvent{"app_error", "detached failed", "list_bg", log.events()[0].at, 1}));
        QCOMPARE(log.events()[1], (AppLogEvent{"native_error", "channel gone", "native_call", log.events()[1].at, 1}));
        QCOMPARE(log.events()[2], (AppLogEvent{"app_error", "int", "odd_throw", log.events()[2].at, 1}));
        QCOMPARE(log.events()[3].msg, QStringLiteral("disk full"));
        QCOMPARE(log.events()[4].msg, QStringLiteral("TypeError: x is undefined"));
        QCOMPARE(log.events()[4].where, QStringLiteral("lib/Quno/ui/Home.qml:31"));
    }

    // Runs a real engine, since the message built by hand in the previous test only imitates the
    // form of its warnings.
    void realQmlErrorsReachTheLog() {
        AppLog log;
        installErrorHooks(log);
        {
            QQmlEngine engine;
            QQmlComponent component(&engine);
            component.setData("import QtQml\nQtObject {\n Component.onCompleted: missingFunction()\n}\n",
                              QUrl("qrc:/Quno/ui/Broken.qml"));
            // create() runs onCompleted, where the call fails. An error in a handler is only
            // reported as a warning, so the object is still created.
            std::unique_ptr<QObject> object(component.create());
            QVERIFY(object);
        }
        removeErrorHooks();
        QCOMPARE(log.events().size(), 1);
        QVERIFY2(log.events()[0].msg.contains("missingFunction"), qPrintable(log.events()[0].msg));
        // The first 24 characters end just after the line number 3, the line of the handler in the
        // source above; whatever follows is left open.
        QCOMPARE(log.events()[0].where.left(24), QStringLiteral("lib/Quno/ui/Broken.qml:3"));
    }

    void guardRecordsWithoutRethrowing() {
        AppLog log;
        syncWait(guardErrors(log, []() -> QCoro::Task<> {
            // Suspends once before throwing, so the error arrives from a resumed task and not
            // during the first call.
            co_await yieldToLoop();
            throw PlatformCallError("start-up failed");
        }));
        QCOMPARE(log.events().size(), 1);
        QCOMPARE(log.events()[0].kind, QStringLiteral("native_error"));
        // A task that ends normally leaves the log as it was.
        syncWait(guardErrors(log, []() -> QCoro::Task<> { co_return; }));
        QCOMPARE(log.events().size(), 1);
    }

    void playerFailureText_data() {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<std::optional<bool>>("online");
        // The connection state has three values: known to be offline, known to be online, and not
        // known.
        QTest::addColumn<QString>("expected");
        QTest::newRow("offline") << "timeout" << std::optional<bool>(false) << "play_error offline (408): timeout";
        // With no detail the colon is left out as well.
        QTest::newRow("unavailable") << "" << std::optional<bool>(true) << "play_error unavailable (408)";
        QTest::newRow("unknown") << "x" << std::optional<bool>() << "play_error unknown (408): x";
    }
    void playerFailureText() {
        QFETCH(QString, detail);
        QFETCH(std::optional<bool>, online);
        QFETCH(QString, expected);
        QCOMPARE(playErrorLog(detail, online, "408"), expected);
    }

    void diagnosticsAddressShortening_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Diagnostics keep more of an address than the log does: scheme, host, port and file
        // extension stay, while path and query shrink to an ellipsis.
        QTest::newRow("port and extension")
            << "open https://cdn.example.com:8443/live/u/p/77.m3u8?token=abc now"
            << QString::fromUtf8("open https://cdn.example.com:8443/\u2026.m3u8 now");
        QTest::newRow("no port, no extension") << "at http://Host.Example/a/b done"
                                               << QString::fromUtf8("at http://host.example/\u2026 done");
        QTest::newRow("user info dropped") << "http://bob:pw@h.example/x.ts" << QString::fromUtf8("http://h.example/\u2026.ts");
        // With no host there is nothing worth keeping, so the whole address is replaced.
        QTest::newRow("no host") << "file:///tmp/a.txt" << "<url>";
        // Outside addresses the log's rules for paths, pairs and MACs apply, but white space isn't
        // collapsed: the removed pair leaves two spaces.
        QTest::newRow("credentials outside addresses")
            << "open /live/bob/pw/1.ts as username=bob mac 00:1a:2b:3c:4d:5e" << "open /live/*/*/1.ts as  mac <mac>";
        QTest::newRow("stops at quotes and brackets") << "\"http://h.example/a.b\"<x>"
                                                      << QString::fromUtf8("\"http://h.example/\u2026.b\"<x>");
    }
    void diagnosticsAddressShortening() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(diagRedact(text), expected);
    }

    // Switched on, each added event and each diag() line is sent as a POST of its own; switched
    // off, neither is sent, though both calls still work.
    void diagnosticsSwitch() {
        LoopbackHttpServer server;
        QVERIFY(server.start());
        server.setHandler([](const ServedRequest &) { return ServedReply::text("ok"); });
        const QUrl address(server.baseUrl() + "/diag");

        diagOverrideForTests(false, address);
        AppLog quiet;
        quiet.add("player_error", "off");
        diag("off too");

        diagOverrideForTests(true, address);
        AppLog log;
        log.add("player_error", "stalled", std::nullopt, "player");
        diag("seg https://cdn.example/x/y.ts");
        // Sending is asynchronous, so this turns the event loop until both requests have arrived.
        QTRY_COMPARE(server.requests().size(), 2);
        QList<QByteArray> bodies;
        for (const auto &r : server.requests()) {
            QCOMPARE(r.method, QByteArray("POST"));
            QCOMPARE(r.path, QStringLiteral("/diag"));
            QVERIFY(r.header("content-type").startsWith("text/plain"));
            bodies << r.body;
        }
        // The two requests may arrive in either order. Each body begins with a 13-character time
        // stamp (12 for hh:mm:ss.zzz, then a space), so they are sorted by the text after it; "["
        // comes before "s".
        std::sort(bodies.begin(), bodies.end(), [](const QByteArray &a, const QByteArray &b) { return a.mid(13) < b.mid(13); });
        const QRegularExpression time("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d $");
        QVERIFY(time.match(QString::fromUtf8(bodies[0].left(13))).hasMatch());
        QCOMPARE(bodies[0].mid(13), QByteArray("[player_error] stalled @ player"));
        QCOMPARE(QString::fromUtf8(bodies[1].mid(13)), QString::fromUtf8("seg https://cdn.example/\u2026.ts"));
        // Skipping 12 characters instead of 13 leaves the space that separates time and text.
        QCOMPARE(diagLine("x").mid(12), QStringLiteral(" x"));

        // A diagnostics address that does not answer changes nothing for the caller.
        server.stop();
        diag("lost");
        AppLog still;
        still.add("load_error", "fine");
        QCOMPARE(still.events().size(), 1);
    }

private:
    // One test object runs all the functions, so this clock is shared by them; a test that needs
    // the start time reads it from the clock first.
    FakeClock m_clock;
};

// Needs no display, yet provides the application object and event loop that the network, the tasks
// and the QML engine rely on.
QTEST_GUILESS_MAIN(TestAppLog)
#include "test_app_log.moc"
