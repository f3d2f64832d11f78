/*
 * Checks which addresses are built for a live channel, in what order they are tried, and how one
 * address form per server is remembered. A plan combines the memory, the channel's variants and
 * the account into an ordered list of attempts. The memory also goes to JSON text and back.
 * Servers are looked up by a normalised key, so an entry stored under one spelling is found under
 * another.
 */
#include "live/live_url.h"

#include <QtTest>

namespace {

// The parameters put the server in use first, the struct puts the list server first. The ampersand
// in the password shows that it goes into the path without percent-encoding.
LiveUrlAccount account(const QString &server = QStringLiteral("http://tv.example:8080"),
                       const QString &listServer = QStringLiteral("http://tv.example:8080")) {
    return LiveUrlAccount{listServer, server, QStringLiteral("joe"), QStringLiteral("s3cr&t")};
}

// Variant 0 becomes A and 1 becomes B, so variant 1 with kind live_ts reads "B live_ts".
QStringList planText(const QList<LivePlanEntry> &plan) {
    QStringList out;
    for (const auto &e : plan) out << QString("%1 %2").arg(QChar('A' + e.variant)).arg(e.c.kind);
    return out;
}

LiveUrlMemory memory(StreamFormat format, const QString &server = {}, const QString &kind = {}) {
    LiveUrlMemory m;
    m.format = format;
    if (!kind.isEmpty()) m.remember(server, kind);
    return m;
}

// JSON written with single quotes, to keep the tables readable.
QString j(const char *text) { return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"')); }

} // namespace

class TestLiveUrl : public QObject {
    Q_OBJECT
private slots:
    // Names are read without regard to letter case, and an unknown or missing one gives Auto.
    void streamFormatNames_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("format");
        QTest::newRow("hls") << "hls" << int(StreamFormat::Hls);
        QTest::newRow("TS upper") << "TS" << int(StreamFormat::Ts);
        QTest::newRow("auto") << "auto" << int(StreamFormat::Auto);
        QTest::newRow("unknown") << "m3u8" << int(StreamFormat::Auto);
        QTest::newRow("none") << QString() << int(StreamFormat::Auto);
    }
    void streamFormatNames() {
        QFETCH(QString, stored);
        QFETCH(int, format);
        QCOMPARE(int(StreamFormatX::parse(stored)), format);
        QCOMPARE(StreamFormatX::parse(StreamFormatX::name(StreamFormat(format))), StreamFormat(format));
    }

    void plan_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<int>("variants");
        QTest::addColumn<QStringList>("plan");
        // Both variants get the leading form first, then A gets its other five before B gets its
        // own: 2 + 5 + 5 = 12 attempts.
        QTest::newRow("auto, no memory, two variants")
            << int(StreamFormat::Auto) << "" << 2
            << QStringList{"A live_m3u8", "B live_m3u8", "A root_m3u8", "A live_ts",  "A root_ts",  "A live_none",
                           "A root_none", "B root_m3u8", "B live_ts",   "B root_ts", "B live_none", "B root_none"};
        // root_ts takes the lead and isn't repeated later, so the total stays 12; live_m3u8
        // returns to the head of the default order.
        QTest::newRow("remembered form first for every variant")
            << int(StreamFormat::Auto) << "root_ts" << 2
            << QStringList{"A root_ts",  "B root_ts",  "A live_m3u8", "A root_m3u8", "A live_ts",   "A live_none",
                           "A root_none", "B live_m3u8", "B root_m3u8", "B live_ts",  "B live_none", "B root_none"};
        QTest::newRow("hls ignores a ts memory")
            << int(StreamFormat::Hls) << "root_ts" << 2
            << QStringList{"A live_m3u8", "B live_m3u8", "A root_m3u8", "B root_m3u8"};
        // Forms without an extension stay in for ts, so four remain: the lead for both variants,
        // then three more for A and three for B.
        QTest::newRow("ts without memory")
            << int(StreamFormat::Ts) << "" << 2
            << QStringList{"A live_ts", "B live_ts", "A root_ts", "A live_none", "A root_none", "B root_ts",
                           "B live_none", "B root_none"};
        QTest::newRow("no variants") << int(StreamFormat::Auto) << "live_ts" << 0 << QStringList{};
    }
    void plan() {
        QFETCH(int, format);
        QFETCH(QString, remembered);
        QFETCH(int, variants);
        QFETCH(QStringList, plan);
        const LiveUrlMemory m = memory(StreamFormat(format), "http://tv.example:8080", remembered);
        QStringList ids;
        // The id is 100 plus the variant's index, so the address check below shows whether an
        // entry carries its own variant's id.
        for (int i = 0; i < variants; ++i) ids << QString::number(100 + i);
        const auto got = LiveUrl::plan(m, ids, account());
        QCOMPARE(planText(got), plan);
        // The ending follows from the form: variant 1 with live_ts must end in "/s3cr&t/101.ts",
        // with live_none in "/s3cr&t/101".
        for (const auto &e : got) QVERIFY(e.c.url.endsWith("/s3cr&t/" + QString::number(100 + e.variant) + (e.c.hls ? ".m3u8" : e.c.kind.endsWith("_ts") ? ".ts" : "")));
    }

    void addresses() {
        // Trailing slashes must go, or the path would start with empty segments. Live and root
        // forms alternate: m3u8 at 0 and 1, ts at 2 and 3, no extension at 4 and 5.
        const auto c = LiveUrl::candidates(memory(StreamFormat::Auto), "42", account("http://tv.example:8080///"));
        QCOMPARE(c.size(), 6);
        QCOMPARE(c[0].url, QString("http://tv.example:8080/live/joe/s3cr&t/42.m3u8"));
        QVERIFY(c[0].hls);
        QCOMPARE(c[1].url, QString("http://tv.example:8080/joe/s3cr&t/42.m3u8"));
        QCOMPARE(c[2].url, QString("http://tv.example:8080/live/joe/s3cr&t/42.ts"));
        QVERIFY(!c[2].hls);
        QCOMPARE(c[4].url, QString("http://tv.example:8080/live/joe/s3cr&t/42"));
        QCOMPARE(c[5].url, QString("http://tv.example:8080/joe/s3cr&t/42"));
        // What may reach a log names the form and host, never the credentials.
        QCOMPARE(c[0].forLog().contains("joe"), false);
        QCOMPARE(c[0].forLog().contains("s3cr"), false);
        QVERIFY(c[0].forLog().contains("live_m3u8"));
    }

    void memoryIsKeyedByTheListServer() {
        // Remembered under the list's sign-in server: a route in use doesn't change the key.
        LiveUrlMemory m = memory(StreamFormat::Auto, "HTTP://TV.Example:8080//", "root_none");
        // The key comes from the second argument and the address from the first, so the remembered
        // root_none leads while the URL starts with the route.
        const auto viaRoute = LiveUrl::plan(m, {"1"}, account("http://route.example", "http://tv.example:8080"));
        QCOMPARE(viaRoute[0].c.kind, QString("root_none"));
        QVERIFY(viaRoute[0].c.url.startsWith("http://route.example/joe/"));
        // Without a list server the server in use is the key.
        const auto noList = LiveUrl::plan(m, {"1"}, account("http://tv.example:8080/", ""));
        QCOMPARE(noList[0].c.kind, QString("root_none"));
        QCOMPARE(LiveUrl::serverKey("HTTP://A.b//"), LiveUrl::serverKey("http://a.b"));
    }

    // The result tells whether the memory changed: false comes back for an unknown kind and also
    // for a kind already stored under that key.
    void remember() {
        LiveUrlMemory m;
        QVERIFY(!m.remember("http://a", "hls_weird"));
        QVERIFY(m.servers.empty());
        QVERIFY(m.remember("http://a/", "live_ts"));
        QVERIFY(!m.remember("HTTP://A", "live_ts"));
        QVERIFY(m.remember("http://a", "root_ts"));
        QCOMPARE(m.servers.size(), size_t(1));
        QCOMPARE(m.remembered("http://A//"), QString("root_ts"));
        QCOMPARE(m.remembered("http://b"), QString());
    }

    void jsonRoundTrip() {
        LiveUrlMemory m;
        m.format = StreamFormat::Ts;
        // The entry for b goes in before a, and the text must keep that order; sorting the servers
        // by key would break the exact comparison below.
        m.remember("http://b", "live_ts");
        m.remember("http://a", "root_none");
        const QString text = m.toJsonText();
        QCOMPARE(text, QString(j("{'pref':'ts','servers':{'http://b':'live_ts','http://a':'root_none'}}")));
        // Reading needs the format the text was written with, since a different one gives an empty
        // server list.
        QCOMPARE(LiveUrlMemory::fromJsonText(text, StreamFormat::Ts), m);
    }

    void jsonReading_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("kept"); // "key=kind"
        QTest::newRow("another format's memory is empty")
            << j("{'pref':'hls','servers':{'http://a':'live_m3u8'}}") << int(StreamFormat::Auto) << QStringList{};
        // An unknown kind and a number are dropped without losing the valid entry, whose key stays
        // as written instead of being normalised.
        QTest::newRow("bad members dropped")
            << j("{'pref':'auto','servers':{'http://a':'nope','http://b':3,'HTTP://C/':'root_ts'}}")
            << int(StreamFormat::Auto) << QStringList{"HTTP://C/=root_ts"};
        QTest::newRow("not json") << "{pref" << int(StreamFormat::Auto) << QStringList{};
        QTest::newRow("empty text") << "" << int(StreamFormat::Hls) << QStringList{};
        QTest::newRow("servers not an object") << j("{'pref':'auto','servers':[1]}") << int(StreamFormat::Auto)
                                               << QStringList{};
        QTest::newRow("a list") << "[1,2]" << int(StreamFormat::Auto) << QStringList{};
        QTest::newRow("pref not a text") << j("{'pref':1,'servers':{}}") << int(StreamFormat::Auto) << QStringList{};
    }
    void jsonReading() {
        QFETCH(QString, text);
        QFETCH(int, current);
        QFETCH(QStringList, kept);
        const auto m = LiveUrlMemory::fromJsonText(text, StreamFormat(current));
        // The format comes from the caller even when the text names another or can't be read.
        QCOMPARE(int(m.format), current);
        QStringList got;
        for (const auto &[k, v] : m.servers) got << k + "=" + v;
        QCOMPARE(got, kept);
    }
};

QTEST_GUILESS_MAIN(TestLiveUrl)
#include "test_live_url.moc"
