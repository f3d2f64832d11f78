/*
 * Takes a brand descriptor through its whole life: parsing, signature check, download from a
 * loopback server, storage and the notice that the current brand changed. A descriptor is a small
 * JSON text with a separate signature over its exact bytes, so the tests pass those bytes on
 * untouched. The download tests publish a signed descriptor on BrandPanel and then spoil one thing
 * at a time, which works because its handler reads the fields anew at a request. Where expiry or a
 * deadline counts, a FakeClockGuard is set up first, so that time stands still until the test
 * moves it.
 */
#include "prefs/app_prefs.h"
#include "base/kv_store.h"
#include "panel/brand.h"
#include "base/clock.h"
#include "support/http_server.h"
#include "support/panel_peer.h"
#include "support/sync_wait.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Made with the openssl command line (ecparam -genkey, dgst -sha256 -sign), so a
// fault shared by our verifier and our test signer cannot pass.
const BrandKey kVectorKey{"2ChDfdhhlaSB85AzkWFhLt16MknLzOPGSwYD4QzpjcI", "LeaQrkEW6Nw_IXmQndoKhJmQgst-QnXmTsv0dBgxuwA"};
// The signature below covers exactly these bytes; another key order or one added blank would make
// it fail.
const QByteArray kVectorJson = "{\"v\":1,\"code\":\"acme\",\"name\":\"Acme TV\"}";
const QString kVectorSig = "IHfka5ODV74Lyj7W5MnsHDm/jbO28X4PBGx0ZkRRdqG8Pzu5SoMa80aDFBujVGQfk1Gd2yh4Dxkp3Lqd+/0RJg==";

// Sixteen bytes: the 8-byte PNG signature and 8 zeros of filler, because isImage refuses 11 bytes
// even when they start correctly.
QByteArray png() { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(8, '\0'); }

// The extra text goes in just before the closing brace and so has to bring its own leading comma.
// Both values are filled in by one arg call, so a percent sign inside them is not expanded again.
QByteArray desc(const QString &extra, const QString &code = "acme") {
    return QString("{\"v\":1,\"code\":\"%1\",\"name\":\"Acme\"%2}").arg(code, extra).toUtf8();
}

// The handler captures this, so a BrandPanel has to stay at the address where it was built.
struct BrandPanel {
    explicit BrandPanel(bool tls = false) {
        server.setHandler([this](const ServedRequest &r) {
            if (r.path == "/brands/acme.json") {
                ServedReply rep = ServedReply::json(json);
                rep.hang = hangJson;
                return rep;
            }
            // The signature has its own status, so a test can fail it while the descriptor is
            // still served well.
            if (r.path == "/brands/acme.sig") return ServedReply::text(sig.toLatin1(), sigStatus, sigType);
            return ServedReply::text("", 404);
        });
        if (tls) server.startTls(testCertificate().server);
        else server.start();
        // The two trailing slashes are deliberate: the handler matches the exact path
        // /brands/acme.json, so fetchBrand has to tidy the address before it adds the file name.
        source.address = server.baseUrl() + "/brands//";
        source.key = BrandKey{signer.x(), signer.y()};
        if (tls) source.ssl = testCertificate().client;
    }
    // Replaces the bytes and their signature together; a test that wants a mismatch sets one of
    // them afterwards.
    void publish(const QByteArray &bytes) {
        json = bytes;
        sig = signer.sign(bytes);
    }
    LoopbackHttpServer server;
    TestBrandSigner signer;
    BrandSource source;
    QByteArray json;
    QString sig;
    int sigStatus = 200;
    QByteArray sigType = "text/plain";
    bool hangJson = false;
};
} // namespace

// Qt Test runs the private slots in order of declaration and calls a slot once for each row of its
// _data partner.
class TestPanelBrand : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << desc("") << true;
        // Codes are compared without regard to case, and the result keeps the spelling that was
        // asked for.
        QTest::newRow("code in other case") << desc("", "ACME") << true;
        QTest::newRow("other code") << desc("", "acme2") << false;
        QTest::newRow("v 2") << QByteArray("{\"v\":2,\"code\":\"acme\",\"name\":\"Acme\"}") << false;
        QTest::newRow("v as text") << QByteArray("{\"v\":\"1\",\"code\":\"acme\",\"name\":\"Acme\"}") << false;
        QTest::newRow("no name") << QByteArray("{\"v\":1,\"code\":\"acme\"}") << false;
        QTest::newRow("name of control characters") << QByteArray("{\"v\":1,\"code\":\"acme\",\"name\":\"\\u0001\\t \\u007f\"}")
                                                    << false;
        // A logo that is empty or not a text counts as no logo, while a logo text that cannot be
        // used refuses the whole brand, as the next rows show.
        QTest::newRow("empty logo") << desc(",\"logo_b64\":\"\"") << true;
        QTest::newRow("logo not a text") << desc(",\"logo_b64\":5") << true;
        // Valid base64 and long enough at 15 bytes, so only the image format can be the reason for
        // refusal.
        QTest::newRow("GIF logo") << desc(",\"logo_b64\":\"" + QString::fromLatin1(QByteArray("GIF89a012345678").toBase64()) + "\"")
                                  << false;
        QTest::newRow("logo not base64") << desc(",\"logo_b64\":\"iVBO!!\"") << false;
        QTest::newRow("logo too long") << desc(",\"logo_b64\":\"" + QString(286721, 'A') + "\"") << false;
        // The clock stands at 1767225600. A brand is still good in the second named by exp and
        // refused one second later, so 1767225599 fails and 1767225600 passes.
        QTest::newRow("exp one second ago") << desc(",\"exp\":1767225599") << false;
        QTest::newRow("exp now") << desc(",\"exp\":1767225600") << true;
        QTest::newRow("exp as text is ignored") << desc(",\"exp\":\"1\"") << true;
        QTest::newRow("not UTF-8") << QByteArray("{\"v\":1,\"code\":\"acme\",\"name\":\"A\xff\"}") << false;
        QTest::newRow("not an object") << QByteArray("[1]") << false;
        QTest::newRow("numeric code") << QByteArray("{\"v\":1,\"code\":123,\"name\":\"N\"}") << false;
    }
    void parse() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        FakeClockGuard guard;  // now = 1767225600
        const auto b = Brand::parse("acme", bytes);
        QCOMPARE(b.has_value(), accepted);
        if (b) QCOMPARE(b->code, QStringLiteral("acme"));
    }

    // Optional fields bend where required ones break: overlong texts are cut and an unusable dot
    // colour is dropped, but the brand is still accepted.
    void fields() {
        FakeClockGuard guard;
        const QString logo = QString::fromLatin1(png().toBase64());
        const auto b = Brand::parse(
            "AcMe", desc(",\"tagline\":\" " + QString(200, 't') + "\",\"dot\":\"#FFE000\",\"logo_b64\":\"" + logo + "\"", "acme"));
        QVERIFY(b);
        QCOMPARE(b->code, QStringLiteral("AcMe"));
        // The blank goes before the cut is made; cutting first would keep the blank and 159
        // letters, and trimming would then leave 159.
        QCOMPARE(b->tagline.size(), 160);
        // The six hex digits get a full alpha byte in front: #FFE000 becomes 0xFFFFE000.
        QCOMPARE(b->dot, std::optional<quint32>(0xFFFFE000));
        QCOMPARE(b->logo, std::optional<QByteArray>(png()));
        // A well-formed colour can still be refused for being too dark; the brand then simply has
        // no dot.
        const auto dark = Brand::parse("acme", desc(",\"dot\":\"#101010\""));
        QVERIFY(dark && !dark->dot);
        const auto badDot = Brand::parse("acme", desc(",\"dot\":\"FFE000\""));
        QVERIFY(badDot && !badDot->dot);
        const auto longName = Brand::parse("acme", QByteArray("{\"v\":1,\"code\":\"acme\",\"name\":\"") +
                                                      QByteArray(30, 'n') + "\"}");
        QCOMPARE(longName->name, QString(24, 'n'));
        // Control characters, the tab among them, are removed and not turned into blanks, so a and
        // b end up side by side.
        QCOMPARE(Brand::clean(" \x01 a\tb\x7f ", 10), QStringLiteral("ab"));
    }

    void isImage_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("image");
        QTest::newRow("png") << png() << true;
        // Twelve bytes are enough here, while the PNG cut to 11 is refused.
        QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(8, 'x') << true;
        QTest::newRow("webp") << QByteArray("RIFF0000WEBPVP8 ") << true;
        QTest::newRow("short png") << png().left(11) << false;
        QTest::newRow("gif") << QByteArray("GIF89a012345678") << false;
    }
    void isImage() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, image);
        QCOMPARE(Brand::isImage(bytes), image);
    }

    void signatures() {
        QVERIFY(brandSignatureOk(kVectorJson, kVectorSig, kVectorKey));
        // Blanks and line ends around the signature text are ignored, as a served file may well
        // end in a newline.
        QVERIFY(brandSignatureOk(kVectorJson, "\n " + kVectorSig + " \r\n", kVectorKey));
        QByteArray changed = kVectorJson;
        // Turns the d of "code" into a b: one changed byte has to be enough to break the
        // signature.
        changed[10] = 'b';
        QVERIFY(!brandSignatureOk(changed, kVectorSig, kVectorKey));
        const QByteArray raw = QByteArray::fromBase64(kVectorSig.toLatin1());
        // The raw signature is 64 bytes; both 63 and 65 have to be refused, even though the other
        // bytes are right.
        QVERIFY(!brandSignatureOk(kVectorJson, QString::fromLatin1(raw.left(63).toBase64()), kVectorKey));
        QVERIFY(!brandSignatureOk(kVectorJson, QString::fromLatin1((raw + 'x').toBase64()), kVectorKey));
        QVERIFY(!brandSignatureOk(kVectorJson, "not base64!", kVectorKey));
        // The length is right this time, so the refusal has to come from the values and not from
        // the size check.
        QVERIFY(!brandSignatureOk(kVectorJson, QString::fromLatin1(QByteArray(64, '\xff').toBase64()), kVectorKey));
        QVERIFY(!brandSignatureOk(kVectorJson, kVectorSig));  // the build's key did not sign it
        QVERIFY(!brandSignatureOk(kVectorJson, kVectorSig, BrandKey{"short", kVectorKey.y}));

        // Our own signer agrees with the verifier.
        TestBrandSigner signer;
        QVERIFY(signer.ok());
        QVERIFY(brandSignatureOk(kVectorJson, signer.sign(kVectorJson), BrandKey{signer.x(), signer.y()}));
    }

    void stored() {
        FakeClockGuard guard;
        const QString json = QString::fromUtf8(kVectorJson);
        const auto b = brandFromStored("ACME", json, kVectorSig, kVectorKey);
        QVERIFY(b);
        QCOMPARE(b->name, QStringLiteral("Acme TV"));
        // The added blank leaves the JSON meaning the same, but the signature is over bytes and
        // not over meaning.
        QVERIFY(!brandFromStored("acme", json + " ", kVectorSig, kVectorKey));
        QVERIFY(!brandFromStored("acme", json, "", kVectorKey));
        QVERIFY(!brandFromStored("", json, kVectorSig, kVectorKey));
        // The signature holds here; the refusal comes from the code in the JSON, which is not the
        // one asked for.
        QVERIFY(!brandFromStored("other", json, kVectorSig, kVectorKey));
    }

    void fetch_data() {
        QTest::addColumn<bool>("tls");
        QTest::newRow("http") << false;
        QTest::newRow("https") << true;
    }
    void fetch() {
        QFETCH(bool, tls);
        FakeClockGuard guard;
        BrandPanel panel(tls);
        const QByteArray bytes = desc(",\"tagline\":\"Best\"", "acme");
        panel.publish(bytes);
        const BrandResult r = syncWait(fetchBrand("ACME", panel.source));
        QVERIFY(r.brand);
        QCOMPARE(r.brand->code, QStringLiteral("ACME"));
        QCOMPARE(r.brand->tagline, QStringLiteral("Best"));
        // The result carries the received bytes and not JSON written out again, which might differ
        // and no longer match the signature.
        QCOMPARE(*r.json, bytes);
        QCOMPARE(*r.sig, panel.sig);
        // Kept in the preferences as received, it verifies again at the next start.
        AppPrefs prefs(KvStore::inMemory());
        syncWait(prefs.setBrand(r.brand->code, QString::fromUtf8(*r.json), *r.sig));
        const auto again = brandFromStored(prefs.brandCode(), prefs.brandJson(), prefs.brandSig(), panel.source.key);
        QCOMPARE(again, r.brand);
    }

    void fetchRefusals() {
        FakeClockGuard guard;
        BrandPanel panel;
        panel.publish(desc(""));
        auto empty = [&](const QString &code) { return syncWait(fetchBrand(code, panel.source)).isEmpty(); };

        QVERIFY(empty(QString(21, 'a')));
        QVERIFY(empty("ac-me"));
        QVERIFY(empty(""));
        // The three codes above were refused before any request went out.
        QCOMPARE(panel.server.requests().size(), 0);
        QVERIFY(syncWait(fetchBrand("acme")).isEmpty());  // this build has no brand address

        // The descriptor stays as published while the signature now belongs to another text.
        panel.sig = panel.signer.sign(desc(",\"x\":1"));
        QVERIFY(empty("acme"));
        panel.publish(desc(""));
        panel.sigStatus = 404;
        QVERIFY(empty("acme"));
        panel.sigStatus = 200;
        // Correctly signed but for another code, so a panel cannot answer one brand's address with
        // another brand.
        panel.publish(desc("", "other"));
        QVERIFY(empty("acme"));

        // Over the cap: refused while reading.
        panel.publish(desc(",\"pad\":\"" + QString(409600, ' ') + "\""));
        QVERIFY(empty("acme"));

        panel.publish(desc(""));
        // The same setup still succeeds once nothing is spoiled, so the refusals above came from
        // the changes and not from the fixture.
        QVERIFY(!empty("acme"));
    }

    void fetchDeadline() {
        FakeClockGuard guard;
        BrandPanel panel;
        panel.publish(desc(""));
        panel.hangJson = true;
        std::optional<BrandResult> got;
        // The fetch runs as its own coroutine because the test has to move the clock meanwhile;
        // syncWait would block here. The lambda needs a name, since its captures live in the
        // closure for as long as the coroutine uses them.
        auto flow = [&]() -> QCoro::Task<> {
            BrandResult r = co_await fetchBrand("acme", panel.source);
            got = std::move(r);
        };
        auto task = flow();
        // Two requests arrive although the descriptor hangs, so the signature does not wait for
        // it.
        QTRY_COMPARE(panel.server.requests().size(), 2);
        settleEvents();
        // The deadline is 5 s: at 4999 ms nothing has come back, and one more millisecond ends the
        // fetch with an empty result.
        guard.clock.advance(4999);
        settleEvents();
        QVERIFY(!got);
        guard.clock.advance(1);
        QTRY_VERIFY(got.has_value());
        QVERIFY(got->isEmpty());
    }

    void currentBrandNotifies() {
        CurrentBrand &cur = currentBrand();
        QVERIFY(cur.isStandard());
        QCOMPARE(cur.name(), QString::fromUtf8("q\xc3\xbano"));
        QSignalSpy spy(&cur, &CurrentBrand::changed);
        Brand b = Brand::standard();
        b.code = "acme";
        b.name = "Acme";
        b.dot = 0xFFFFE000;
        cur.set(b);
        // Setting an equal brand again is not a change, so the count stays at one.
        cur.set(b);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(cur.name(), QStringLiteral("Acme"));
        QVERIFY(cur.hasDot());
        // The object is shared, so it goes back to the standard brand for whatever runs after
        // this.
        cur.reset();
        QCOMPARE(spy.count(), 2);
        QVERIFY(cur.isStandard());
    }
};

QTEST_GUILESS_MAIN(TestPanelBrand)
#include "test_panel_brand.moc"
