/*
 * Checks how a panel envelope is sealed and opened again, against a vector made elsewhere,
 * hand-built replies and unsigned clock skew answers. Sealing turns a JSON payload into an object
 * of key id, time, vector, ciphertext and signature; opening takes that object as text and gives
 * an optional that stays empty when anything is refused. Fixed passphrases, a counting vector and
 * a fake clock make the bytes repeatable. The helpers sign fields by hand, so a refusal can be
 * pinned on the one field under test. A fake clock must be in place before a seal or an opening,
 * because both depend on the current time.
 */
#include "base/clock.h"
#include "panel/panel_crypto.h"
#include "panel/panel_envelope.h"

#include <QtTest>

using nlohmann::ordered_json;

namespace {
// The expected text in fixedVectorFromOpenssl was computed from both passphrases and from kStart.
// A change to one of the three means making that text anew.
const char *kCipher = "vector-cipher-passphrase";
const char *kSigning = "vector_signing_passphrase";
const qint64 kStart = 1767225600;  // FakeClock's default start, in seconds

// Gives the bytes 0, 1, 2 and so on. For n = 16 their base64 is AAECAwQFBgcICQoLDA0ODw==, the
// vector written out in several tests; n = 15 serves as a vector that is one byte short.
QByteArray countingIv(int n) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) b[i] = char(i);
    return b;
}

// Builds a new envelope on each call, so a clock offset set on one never reaches another.
// countingIv stands in for the random source, which makes the ciphertext the same on every run.
PanelEnvelope vectorEnvelope() { return PanelEnvelope(kCipher, kSigning, &countingIv); }

QString text(const ordered_json &j) { return QString::fromStdString(j.dump()); }

// Signs arbitrary fields the way the panel would, so a test can tamper with
// one field and still pass the signature check.
ordered_json signedEnvelope(const QString &k, qint64 t, const QString &iv, const QString &d) {
    // The HMAC key is the SHA-256 digest of the passphrase, not the passphrase itself. cipherOf
    // derives the AES key the same way.
    const QByteArray key = sha256Of(QByteArray(kSigning));
    // The signature covers four fields joined by bars, with the time in decimal digits, as in
    // fl-p1|1767225600|AAEC...|d. Order and separators are part of the format: with others, the
    // rows meant to open would fail on the signature.
    const QString msg = k + '|' + QString::number(t) + '|' + iv + '|' + d;
    ordered_json e = ordered_json::object();
    e["k"] = k.toStdString();
    e["t"] = t;
    e["iv"] = iv.toStdString();
    e["d"] = d.toStdString();
    e["s"] = QString::fromLatin1(hmacSha256(key, msg.toUtf8()).toHex()).toStdString();
    return e;
}

// A ciphertext of arbitrary bytes under the vector key and the counting vector.
QString cipherOf(const QByteArray &plain) {
    // Plaintext of any length will do, since the cipher pads it: the 11 bytes of {"ok":true}
    // become one block of 16.
    const auto c = aes256CbcEncrypt(sha256Of(QByteArray(kCipher)), countingIv(16), plain);
    return QString::fromLatin1(c->toBase64());
}
} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot named before the suffix, which then runs once per row.
class TestPanelEnvelope : public QObject {
    Q_OBJECT
private slots:
    // Made with the openssl command line (enc -aes-256-cbc and dgst -mac HMAC),
    // so a fault shared by our sealing and our test panel cannot pass.
    void fixedVectorFromOpenssl() {
        FakeClockGuard guard;
        // The ciphertext depends on the exact bytes, so ordered_json matters: it keeps the members
        // in the order written. The accented letter takes two bytes in UTF-8 and so covers the
        // text encoding too.
        const ordered_json payload = ordered_json::parse(R"({"data":{"mac_address":"02:00:00:00:00:01","name":"Sól","n":1}})");
        const ordered_json env = vectorEnvelope().encrypt(payload);
        // Comparing the dumped text also pins the order of the members: k, t, iv, d, s.
        QCOMPARE(text(env),
                 QStringLiteral(R"({"k":"fl-p1","t":1767225600,"iv":"AAECAwQFBgcICQoLDA0ODw==",)"
                                R"("d":"/hi7vSDFLr2YwDfpDuKTBJP01V+if584CFfk6JL/SKId5Myt0+ai0Xia+NbescqNYxUQDoBdtYR3hgTV6UAX3VwpcT2A44V+XMsRME77e4I=",)"
                                R"("s":"839a7fa669a565e846bff2e9e734e3698f265aa1691b0222ea89257b60b8aed4"})"));
        const auto opened = vectorEnvelope().decrypt(text(env));
        QVERIFY(opened);
        QVERIFY(!opened->isClockSkew());
        QCOMPARE(opened->data, payload);
    }

    void freshVectorEachSeal() {
        FakeClockGuard guard;
        PanelEnvelope env;  // the build's keys and the secure random source
        const ordered_json payload = {{"data", {{"x", 1}}}};
        const ordered_json a = env.encrypt(payload);
        const ordered_json b = env.encrypt(payload);
        // The payload is the same and the fake clock stands still between the two seals, so only a
        // new vector can make the ciphertexts and signatures differ.
        QVERIFY(a["iv"] != b["iv"]);
        QVERIFY(a["d"] != b["d"]);
        QVERIFY(a["s"] != b["s"]);
        QCOMPARE(env.decrypt(text(a))->data, payload);
        QCOMPARE(env.decrypt(text(b))->data, payload);
        // Another signing key refuses both.
        PanelEnvelope other(panelCipherForOther(), QStringLiteral("another_signing_key"));
        QVERIFY(!other.decrypt(text(a)));
    }

    // "ahead" is the reply's time minus the device clock, "offset" the correction set on the
    // envelope, both in seconds. A reply opens while its time is at most 43200 s from clock plus
    // offset, on either side and with the limit itself included.
    void timeWindow_data() {
        QTest::addColumn<qint64>("ahead");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("opens");
        QTest::newRow("12 h ahead") << qint64(43200) << qint64(0) << true;
        QTest::newRow("12 h 1 s ahead") << qint64(43201) << qint64(0) << false;
        QTest::newRow("12 h behind") << qint64(-43200) << qint64(0) << true;
        QTest::newRow("12 h 1 s behind") << qint64(-43201) << qint64(0) << false;
        // The distance here is 86400 - 86400 = 0, so it opens. In the next row the reply matches
        // the raw clock, but 0 - (-43201) = 43201 is one second too far.
        QTest::newRow("a day ahead, corrected clock") << qint64(86400) << qint64(86400) << true;
        QTest::newRow("in time, but offset pushes it out") << qint64(0) << qint64(-43201) << false;
    }
    void timeWindow() {
        QFETCH(qint64, ahead);
        QFETCH(qint64, offset);
        QFETCH(bool, opens);
        FakeClockGuard guard;
        PanelEnvelope env = vectorEnvelope();
        env.setClockOffset(offset);
        const QString d = cipherOf(R"({"ok":true})");
        // The time is chosen before signing, so the signature holds in every row and only the time
        // window can refuse.
        const ordered_json reply = signedEnvelope("fl-p1", kStart + ahead, "AAECAwQFBgcICQoLDA0ODw==", d);
        QCOMPARE(env.decrypt(text(reply)).has_value(), opens);
    }

    // Rows that edit a copy of the good reply keep its old signature, while rows that call
    // signedEnvelope get one that fits their fields. Use the second way when the check under test
    // comes after the signature.
    void defects_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("opens");
        const QString iv = "AAECAwQFBgcICQoLDA0ODw==";
        const QString d = cipherOf(R"({"ok":true})");
        // No fake clock is running while the table is built, so the time comes from the constant
        // that the clock will show in defects().
        const ordered_json good = signedEnvelope("fl-p1", kStart, iv, d);
        QTest::newRow("good") << text(good) << true;

        ordered_json upper = good;
        upper["s"] = QString::fromStdString(good["s"].get<std::string>()).toUpper().toStdString();
        QTest::newRow("signature in capitals") << text(upper) << true;

        ordered_json flipped = good;
        std::string dd = good["d"].get<std::string>();
        // Picks a letter that differs from the present one. Both are base64 letters, so the text
        // still decodes and it is left to the signature to notice the change.
        dd[5] = dd[5] == 'A' ? 'B' : 'A';
        flipped["d"] = dd;
        QTest::newRow("one character of d changed") << text(flipped) << false;

        ordered_json shortSig = good;
        shortSig["s"] = good["s"].get<std::string>().substr(0, 63);
        QTest::newRow("signature one digit short") << text(shortSig) << false;

        // The signature covers fl-p2 and is correct, so it is the key id itself that gets refused.
        QTest::newRow("other key id") << text(signedEnvelope("fl-p2", kStart, iv, d)) << false;

        ordered_json tText = good;
        // The digits are the ones that were signed, so a reader that turned the text into a number
        // would find the signature in order. The type of t has to be checked by itself; the same
        // goes for the fraction below.
        tText["t"] = std::to_string(kStart);
        QTest::newRow("t as a text of digits") << text(tText) << false;
        ordered_json tFloat = good;
        tFloat["t"] = double(kStart);
        QTest::newRow("t as a fraction") << text(tFloat) << false;

        ordered_json noIv = good;
        noIv.erase("iv");
        QTest::newRow("no iv") << text(noIv) << false;
        ordered_json numIv = good;
        numIv["iv"] = 5;
        QTest::newRow("iv not a text") << text(numIv) << false;

        // Valid JSON, but a payload has to be an object.
        QTest::newRow("payload is an array") << text(signedEnvelope("fl-p1", kStart, iv, cipherOf("[1,2]"))) << false;
        QTest::newRow("payload is no JSON") << text(signedEnvelope("fl-p1", kStart, iv, cipherOf("{oops"))) << false;
        // The byte C3 opens a two-byte sequence, and 28, an opening bracket, cannot continue it.
        QTest::newRow("payload bad UTF-8")
            << text(signedEnvelope("fl-p1", kStart, iv, cipherOf("{\"a\":\"\xc3\x28\"}"))) << false;
        QTest::newRow("payload followed by junk")
            << text(signedEnvelope("fl-p1", kStart, iv, cipherOf(R"({"a":1} x)"))) << false;
        // Fifteen bytes make 20 base64 characters with no padding, so the text decodes well and
        // only the length of the vector is wrong.
        QTest::newRow("vector of 15 bytes")
            << text(signedEnvelope("fl-p1", kStart, QString::fromLatin1(countingIv(15).toBase64()), d)) << false;
        // A lenient decoder would still get the right 16 bytes from this text. The row asks for
        // strict base64, padding included.
        QTest::newRow("vector without padding")
            << text(signedEnvelope("fl-p1", kStart, "AAECAwQFBgcICQoLDA0ODw", d)) << false;
        // QByteArray::fromBase64 skips foreign characters by default, which would leave the good
        // ciphertext behind the exclamation marks. Strict decoding is needed to refuse it.
        QTest::newRow("ciphertext not base64") << text(signedEnvelope("fl-p1", kStart, iv, "!!!!" + d)) << false;
        // The ciphertext is one block of 16 bytes; 10 bytes of it are no whole block.
        QTest::newRow("ciphertext cut to a partial block")
            << text(signedEnvelope("fl-p1", kStart, iv, QString::fromLatin1(QByteArray::fromBase64(d.toLatin1()).left(10).toBase64())))
            << false;
        // Deciphering under the wrong vector garbles the padding or the text.
        QTest::newRow("empty ciphertext") << text(signedEnvelope("fl-p1", kStart, iv, "")) << false;

        // Nesting no panel sends is unreadable: outside the signature (any
        // host on the way can add it) and inside a sealed payload.
        const QByteArray deep = QByteArray("{\"a\":").repeated(50000) + "1" + QByteArray(50000, '}');
        QTest::newRow("deep before the signature")
            << QString::fromLatin1(R"({"k":"fl-p1","x":)" + deep + "}") << false;
        // The members before x have the form that the clockSkew rows accept without a signature,
        // so the nesting has to be caught on this path as well.
        QTest::newRow("deep clock skew") << QString::fromLatin1(R"({"status":"error","code":"clock_skew","server_time":1,"x":)" + deep + "}") << false;
        // Signed and enciphered correctly, so the depth is only met when the deciphered text is
        // read.
        QTest::newRow("deep payload")
            << text(signedEnvelope("fl-p1", kStart, iv, cipherOf("{\"ok\":" + deep + "}"))) << false;
        QTest::newRow("not JSON") << QStringLiteral("<html>busy</html>") << false;
        QTest::newRow("JSON array") << QStringLiteral("[1]") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void defects() {
        QFETCH(QString, reply);
        QFETCH(bool, opens);
        FakeClockGuard guard;
        const auto opened = vectorEnvelope().decrypt(reply);
        QCOMPARE(opened.has_value(), opens);
        if (opens) QCOMPARE(opened->data, ordered_json::parse(R"({"ok":true})"));
    }

    void wrongPadding() {
        // A block whose last byte is no valid PKCS#7 padding.
        FakeClockGuard guard;
        QByteArray raw(16, 'x');
        // Sixteen bytes fill a block, so the padding goes into a second one. Keeping only the
        // first leaves a last byte of 0x78, or 120, while valid padding for AES runs from 1 to 16.
        auto c = aes256CbcEncrypt(sha256Of(QByteArray(kCipher)), countingIv(16), raw);
        const QByteArray firstBlock = c->left(16);  // deciphers to 16 'x': padding byte 0x78
        const ordered_json reply =
            signedEnvelope("fl-p1", kStart, "AAECAwQFBgcICQoLDA0ODw==", QString::fromLatin1(firstBlock.toBase64()));
        QVERIFY(!vectorEnvelope().decrypt(text(reply)));
    }

    // These replies carry no signature. An empty optional means that the whole reply must fail to
    // open, not that it opens without a time.
    void clockSkew_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<std::optional<double>>("serverTime");
        QTest::newRow("number") << QStringLiteral(R"({"status":"error","code":"clock_skew","server_time":1767229200})")
                                << std::optional<double>(1767229200);
        QTest::newRow("fraction") << QStringLiteral(R"({"status":"error","code":"clock_skew","server_time":1767229200.6})")
                                  << std::optional<double>(1767229200.6);
        QTest::newRow("text of digits")
            << QStringLiteral(R"({"status":"error","code":"clock_skew","server_time":"1767229200"})")
            << std::optional<double>(1767229200);
        QTest::newRow("text with letters")
            << QStringLiteral(R"({"status":"error","code":"clock_skew","server_time":"17672x"})") << std::optional<double>();
        QTest::newRow("infinite text")
            << QStringLiteral(R"({"status":"error","code":"clock_skew","server_time":"inf"})") << std::optional<double>();
        QTest::newRow("missing") << QStringLiteral(R"({"status":"error","code":"clock_skew"})") << std::optional<double>();
        QTest::newRow("null") << QStringLiteral(R"({"status":"error","code":"clock_skew","server_time":null})")
                              << std::optional<double>();
        QTest::newRow("other error code")
            << QStringLiteral(R"({"status":"error","code":"busy","server_time":1767229200})") << std::optional<double>();
    }
    void clockSkew() {
        QFETCH(QString, reply);
        QFETCH(std::optional<double>, serverTime);
        FakeClockGuard guard;
        const auto opened = vectorEnvelope().decrypt(reply);
        QCOMPARE(opened.has_value(), serverTime.has_value());
        if (serverTime) {
            QVERIFY(opened->isClockSkew());
            // QCOMPARE allows doubles a relative difference of about 1e-12, here some 0.002 s, so
            // a server time that lost its .6 would still fail.
            QCOMPARE(*opened->serverTime, *serverTime);
        }
    }

    void offsetMovesSealTime() {
        FakeClockGuard guard;
        guard.clock.advance(1500);  // 1.5 s: whole seconds round down
        PanelEnvelope env = vectorEnvelope();
        // nowSeconds is static and knows no offset: it gives the bare clock, 1.5 s cut to 1. The
        // offset only enters when an envelope seals or opens.
        QCOMPARE(PanelEnvelope::nowSeconds(), kStart + 1);
        env.setClockOffset(3600);
        const ordered_json e = env.encrypt({{"a", 1}});
        QCOMPARE(e["t"].get<qint64>(), kStart + 1 + 3600);
        QVERIFY(env.decrypt(text(e)));
    }

    void constantTimeComparison_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal") << "abc" << "abc" << true;
        QTest::newRow("both empty") << "" << "" << true;
        QTest::newRow("prefix") << "abc" << "ab" << false;
        // A comparison that read missing characters as zero would call these two equal, so the
        // lengths have to count too.
        QTest::newRow("trailing NUL") << QString("ab") << QString("ab") + QChar(0) << false;
        QTest::newRow("last differs") << "abc" << "abd" << false;
    }
    void constantTimeComparison() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(constantTimeSame(a, b), same);
        // The swapped call puts the shorter text on the other side, so neither order may read past
        // an end or stop early with a match.
        QCOMPARE(constantTimeSame(b, a), same);
    }

private:
    static QString panelCipherForOther() { return QStringLiteral("another_cipher_key"); }
};

QTEST_GUILESS_MAIN(TestPanelEnvelope)
#include "test_panel_envelope.moc"
