// The partner brand: shown from the store at start, previewed while a partner
// code is typed (the latest preview wins, the wait is bounded), kept after a
// partner sign-in and dropped when the list is left.

#include "session_fixture.h"

#include "support/http_server.h"

#include <QtTest>

namespace {
// A loopback server that hands out partner brands for the session to fetch. A request for a code's
// .json gets the stored document, and a request for another name under that code gets a signature
// over the same bytes, so the two match. The handler captures this, so an instance must stay where
// it was built.
struct Brands {
    Brands() {
        server.setHandler([this](const ServedRequest &r) {
            const QString name = r.path.section('/', -1);
            const QString code = name.section('.', 0, 0);
            // A code that was not published gets a 404, which is how the unknown partner in the
            // tests comes about.
            if (!published.contains(code)) return ServedReply::text("", 404);
            // Delay and hang apply to the document alone; the signature is answered at once.
            if (name.endsWith(".json")) {
                ServedReply rep = ServedReply::json(published.value(code));
                rep.delayMs = delays.value(code);
                rep.hang = hang.contains(code);
                return rep;
            }
            return ServedReply::text(signer.sign(published.value(code)).toLatin1());
        });
        server.start();
    }
    void publish(const QString &code, const QString &name) {
        // Both values go into the JSON unescaped, so they must hold no quotes or backslashes.
        published.insert(code, QString("{\"v\":1,\"code\":\"%1\",\"name\":\"%2\"}").arg(code, name).toUtf8());
    }
    // The tests call this before fx.make(), so the session is built with the address and the key
    // that checks this signer.
    void use(AppSessionOptions &options) {
        options.brandSource.address = server.baseUrl() + "/brands";
        options.brandSource.key = BrandKey{signer.x(), signer.y()};
    }
    int asked(const QString &code) const {
        // Each comparison adds 0 or 1. Signature requests do not end in .json and are not counted.
        int n = 0;
        for (const auto &r : server.requests()) n += r.path.endsWith("/" + code + ".json");
        return n;
    }
    LoopbackHttpServer server;
    TestBrandSigner signer;
    QHash<QString, QByteArray> published;
    QHash<QString, int> delays;
    QSet<QString> hang;
};
} // namespace

class TestSessionBrand : public QObject {
    Q_OBJECT
private slots:
    void latestPreviewWins() {
        SessionFixture fx;
        Brands brands;
        brands.publish("acme", "Acme");
        brands.publish("beta", "Beta");
        // The delay makes the answer for acme arrive after the one for beta, although it was asked
        // for first.
        brands.delays.insert("acme", 200);
        brands.use(fx.options);
        fx.answerLists(deviceData(ordered_json::array(), false));
        AppSession &s = fx.make();
        fx.startSettled();

        auto slow = launch(s.previewBrand("acme"));
        fx.finish(s.previewBrand(" beta "));
        QCOMPARE(currentBrand().name(), QString("Beta"));
        // Without waiting for the older preview to end, the next check could pass just because its
        // answer had not come yet.
        QVERIFY(fx.until([&] { return slow.done(); }));
        QCOMPARE(currentBrand().name(), QString("Beta"));  // the older answer is dropped

        // The brand on show is not asked for again, whatever the case.
        fx.finish(s.previewBrand("BETA"));
        QCOMPARE(brands.asked("beta"), 1);

        // An unknown partner shows the standard brand again.
        fx.finish(s.previewBrand("nobody"));
        QVERIFY(currentBrand().isStandard());
    }

    void brandWaitIsBounded() {
        SessionFixture fx;
        Brands brands;
        brands.publish("acme", "Acme");
        brands.hang.insert("acme");
        brands.use(fx.options);
        fx.answerLists(deviceData(ordered_json::array(), false));
        AppSession &s = fx.make();
        fx.startSettled();
        fx.finish(s.brandWait());  // nothing pending: at once
        auto preview = launch(s.previewBrand("acme"));
        auto wait = launch(s.brandWait());
        // The clock is moved by hand, so the request must have reached the server first; otherwise
        // the bound could pass before the preview is under way.
        QVERIFY(fx.until([&] { return brands.asked("acme") == 1; }));
        // One millisecond short of the bound the wait must still be open, and the next step lands
        // exactly on it.
        fx.clock().advance(AppSession::kBrandWaitMs - 1);
        // Gives a wait that ended too early the chance to show it before the check.
        QCoreApplication::processEvents();
        QVERIFY(!wait.done());
        fx.clock().advance(1);
        QVERIFY(fx.until([&] { return wait.done(); }));
        QVERIFY(currentBrand().isStandard());
    }

    void signedInBrandIsKeptAndDroppedOnLeaving() {
        SessionFixture fx;
        Brands brands;
        brands.publish("acme", "Acme");
        brands.use(fx.options);
        fx.answerLists(deviceData(ordered_json::array(), false));
        ordered_json data = deviceData({listJson("1", fx.listUrl())});
        data["login_source"] = "partner";
        fx.panel.script(0, "/partner_login", PanelScript::reply(success(data)));
        fx.panel.script(0, "/partner_logout", PanelScript::reply(success(deviceData({}, false))));
        AppSession &s = fx.make();
        fx.startSettled();
        fx.finish(s.previewBrand("acme"));
        // The code is typed in capitals here, yet the preference below holds "acme".
        QCOMPARE(fx.finish(s.partnerLogin("ACME", "u", "p")), std::nullopt);
        QCOMPARE(s.phase(), Phase::home);
        QCOMPARE(s.prefs().brandCode(), QString("acme"));
        QVERIFY(!s.prefs().brandSig().isEmpty());

        // The next run shows the stored brand at once.
        {
            AppLog log;
            auto again = KvStore::inMemory();
            // The first session still owns its store, so the second gets a copy with the same
            // values.
            for (const QString &k : fx.store->keys()) again->put(k, *fx.store->value(k));
            // Both sessions share the current brand. Without the reset the name checked below
            // could be left over from the first one.
            currentBrand().reset();
            AppSession next(QString(), log, PlatformInfo::desktop(), std::make_unique<AppPrefs>(std::move(again)),
                            fx.options);
            // An answer without data brings no list, so this run cannot get its brand from a new
            // partner sign-in.
            fx.panel.script(0, "/playlist_information", PanelScript::reply({{"status", "success"}}));
            auto run = launch(next.start());
            QVERIFY(fx.until([&] { return run.done(); }));
            QCOMPARE(currentBrand().name(), QString("Acme"));
        }

        QCOMPARE(fx.finish(s.logoutPartner()), std::nullopt);
        QCOMPARE(s.phase(), Phase::entry);
        QVERIFY(currentBrand().isStandard());
        QCOMPARE(s.prefs().brandCode(), QString());
    }
};

QTEST_GUILESS_MAIN(TestSessionBrand)
#include "test_session_brand.moc"
