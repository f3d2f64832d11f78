/*
 * Checks the catalogue generators and the ProviderPeer test server that other tests can lean on.
 * The generator tests look at the produced JSON directly, for repeatability, shape and realistic
 * names. The peer tests start a server, take its addresses only after start() has succeeded, and
 * send requests through XtreamClient, fetchStreamStatus or plain httpFetch. Each request is an
 * asynchronous task that syncWait runs to its end, so replies, faults and request counts can be
 * compared in order.
 */
#include "base/clock.h"
#include "base/http.h"
#include "provider/stream_status.h"
#include "provider/xtream_client.h"
#include "support/catalog_gen.h"
#include "support/provider_peer.h"
#include "support/sync_wait.h"

#include <QRegularExpression>
#include <QtTest>

class TestXtreamPeer : public QObject {
    Q_OBJECT
private slots:
    void generatorIsDeterministic() {
        const CatalogSizes sizes = CatalogSizes::small();
        const GeneratedCatalog a = generateCatalog(sizes), b = generateCatalog(sizes);
        for (const char *part : {"live", "live_cats", "vod_cats", "series_cats", "vod", "series"})
            QCOMPARE(a.part(part), b.part(part));
        // Only the seed differs from the sizes above, so a change in the vod bytes must come from
        // it. This relies on small() using a seed other than 2.
        CatalogSizes other = sizes;
        other.seed = 2;
        QVERIFY(generateCatalog(other).vod != a.vod);
        QCOMPARE(generateSeriesInfo(5), generateSeriesInfo(5));
        QCOMPARE(generateVodInfo(5), generateVodInfo(5));
    }

    // The expected counts come from the same CatalogSizes::small() that the test generates with,
    // so changing those sizes keeps both sides in step. A 0 under categories marks a part whose
    // rows are categories themselves and turns off the range check.
    void partsHaveRequestedShape_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("categories");
        QTest::addColumn<QString>("idKey");
        const CatalogSizes s = CatalogSizes::small();
        QTest::newRow("live") << "live" << s.live << s.liveCats << "stream_id";
        QTest::newRow("vod") << "vod" << s.vod << s.vodCats << "stream_id";
        QTest::newRow("series") << "series" << s.series << s.seriesCats << "series_id";
        QTest::newRow("live_cats") << "live_cats" << s.liveCats << 0 << "category_id";
        QTest::newRow("vod_cats") << "vod_cats" << s.vodCats << 0 << "category_id";
        QTest::newRow("series_cats") << "series_cats" << s.seriesCats << 0 << "category_id";
    }
    void partsHaveRequestedShape() {
        QFETCH(QString, part);
        QFETCH(int, count);
        QFETCH(int, categories);
        QFETCH(QString, idKey);
        // Static, so the catalogue is generated once and shared by the six data rows.
        static const GeneratedCatalog catalog = generateCatalog(CatalogSizes::small());
        const Json rows = decodeJsonBytes(catalog.part(part));
        QVERIFY(rows.is_array());
        QCOMPARE(int(rows.size()), count);
        QSet<QString> ids;
        for (const Json &row : rows) {
            QVERIFY(row.is_object());
            // A repeated id is swallowed by the set, which then ends up smaller than count and
            // fails the last check.
            ids.insert(jsonMemberText(row, idKey.toLatin1().constData()));
            QVERIFY(!jsonMemberText(row, part.endsWith("_cats") ? "category_name" : "name").isEmpty());
            if (categories > 0) {
                // toInt gives 0 for text that is not a number, and 0 falls outside the range that
                // starts at 1, so a malformed category fails too.
                const int cat = jsonMemberText(row, "category_id").toInt();
                QVERIFY(cat >= 1 && cat <= categories);
            }
        }
        QCOMPARE(int(ids.size()), count);  // ids are unique
    }

    void namesLookReal() {
        const CatalogSizes sizes = CatalogSizes::small();
        const QString live = QString::fromUtf8(generateLiveStreams(sizes.live, sizes.liveCats));
        // The closing quote in the first four tags ties them to the end of a JSON string, so a
        // quality mark in the middle of a name does not satisfy them.
        for (const char *tag : {" FHD\"", " HD\"", " SD\"", " 4K\"", "[FHD]", "(HD)", " ALT"})
            QVERIFY2(live.contains(QLatin1String(tag)), tag);
        QVERIFY(live.contains(QString::fromUtf8("História")));
        const QString vod = QString::fromUtf8(generateVodStreams(sizes.vod, sizes.vodCats));
        // Two spellings of the year must both occur, "Name (1999)" here and "Name - 1999" in the
        // next check; the pattern accepts 1900 to 2099.
        QVERIFY(vod.contains(QRegularExpression("\"name\":\"[^\"]+ \\((19|20)[0-9]{2}\\)")));
        QVERIFY(vod.contains(QRegularExpression("\"name\":\"[^\"]+ - (19|20)[0-9]{2}")));
        QVERIFY(vod.contains(QString::fromUtf8("Coração")));
        const QString cats = QString::fromUtf8(generateCategories("live", 12));
        QVERIFY(cats.contains("XXX | Adultos"));
    }

    void peerServesStreamsAndChecksCredentials() {
        FakeClockGuard guard;
        ProviderPeer peer;
        QVERIFY(peer.start());
        // The result is dereferenced directly, so listUrl() has to be an address that fromUrl
        // accepts.
        const XtreamClient client(*XtreamLogin::fromUrl(peer.listUrl()));
        QCOMPARE(client.login().username, peer.username());
        QCOMPARE(client.base(), peer.baseUrl());

        // The movie and episode addresses come from the client's own builders, the episode one
        // without an extension. The live ones below are spelled out by hand, with and without the
        // /live/ prefix.
        QCOMPARE(syncWait(fetchStreamStatus(client.movieUrl("500001", "mkv"))).code, 200);
        QCOMPARE(syncWait(fetchStreamStatus(client.episodeUrl("12101", ""))).code, 200);
        const QString live = peer.baseUrl() + "/live/" + peer.username() + "/" + peer.password() + "/100001.m3u8";
        QCOMPARE(syncWait(fetchStreamStatus(live)).code, 200);
        const QString bare = peer.baseUrl() + "/" + peer.username() + "/" + peer.password() + "/100001";
        QCOMPARE(syncWait(fetchStreamStatus(bare)).code, 200);
        // The path has a valid form but x and y are not the peer's credentials, hence 401.
        QCOMPARE(syncWait(fetchStreamStatus(peer.baseUrl() + "/live/x/y/1.ts")).code, 401);

        // Faults apply the given number of times, then the normal reply returns.
        peer.setFault("stream", PeerFault::reply(409, R"({"msg":"Event starts at 21:00"})").count(2));
        // Two passes use up count(2), so the fetch after the loop sees the normal 200 again.
        for (int i = 0; i < 2; ++i) {
            const StreamStatus s = syncWait(fetchStreamStatus(live));
            QCOMPARE(s.code, 409);
            QCOMPARE(serverNotice(s.body), QString("Event starts at 21:00"));
        }
        QCOMPARE(syncWait(fetchStreamStatus(live)).code, 200);

        // From here the handler decides the reply: the address that just gave 200 now gives 410.
        peer.setStreamHandler([](const ServedRequest &) { return ServedReply::text("Gone", 410); });
        QCOMPARE(syncWait(fetchStreamStatus(live)).code, 410);
    }

    // Art pointed at a server of this machine: no reply, list or details,
    // names any other host (the local peers run the app this way).
    void artPointsAtTheGivenServer() {
        ProviderPeer peer;
        QVERIFY(peer.start());
        peer.useGeneratedCatalog(CatalogSizes::small());
        // Nothing is fetched from this address; it is only the prefix that every link found must
        // carry.
        const QString media = QStringLiteral("http://127.0.0.1:47103");
        peer.pointArtAt(media);
        // Ends in "action=" so that an entry below can bring its own argument, as in
        // "get_vod_info&vod_id=3".
        const QString api = peer.baseUrl() + "/player_api.php?username=" + peer.username() +
                            "&password=" + peer.password() + "&action=";
        static const QRegularExpression address(QStringLiteral("https?://[^\"]+"));
        for (const QString &action : {QStringLiteral("get_live_streams"), QStringLiteral("get_vod_streams"),
                                      QStringLiteral("get_series"), QStringLiteral("get_vod_info&vod_id=3"),
                                      QStringLiteral("get_series_info&series_id=2")}) {
            HttpRequest request;
            request.url = QUrl(api + action);
            const HttpResponse r = syncWait(httpFetch(request));
            QCOMPARE(r.status, 200);
            // JSON may write a slash as \/, and "http:\/\/" would slip past the pattern unseen, so
            // the escapes are undone first.
            const QString text = r.text().replace(QStringLiteral("\\/"), QStringLiteral("/"));
            int seen = 0;
            for (auto it = address.globalMatch(text); it.hasNext(); ++seen) {
                const QString found = it.next().captured();
                QVERIFY2(found.startsWith(media + "/img/"), qPrintable(action + ": " + found));
            }
            // Without this, a reply holding no links at all would pass the loop above.
            QVERIFY2(seen > 0, qPrintable(action));
        }
    }

    void wildcardFaultCoversEveryAction() {
        FakeClockGuard guard;
        ProviderPeer peer;
        QVERIFY(peer.start());
        peer.useGeneratedCatalog(CatalogSizes::small());
        const XtreamClient client(*XtreamLogin::fromUrl(peer.listUrl()));
        peer.setFault("*", PeerFault::withStatus(503));
        QCOMPARE(syncWait(client.authenticate()).status, XtreamAuthStatus::down);
        // Stays false when fetchPart returns normally or fails with another status, so both cases
        // are caught. The same 503 that authenticate reports as a status reaches the caller of
        // fetchPart as an exception.
        bool threw = false;
        try {
            syncWait(client.fetchPart("series_cats"));
        } catch (const XtreamHttpError &e) {
            threw = e.status() == 503;
        }
        QVERIFY(threw);
        peer.clearFault("*");
        QCOMPARE(syncWait(client.authenticate()).status, XtreamAuthStatus::ok);
        // The empty action stands for authenticate, called once under the fault and once after it.
        // Requests answered by a fault are counted too, and a hidden retry would raise either
        // number.
        QCOMPARE(peer.count(""), 2);
        QCOMPARE(peer.count("get_series_categories"), 1);
    }
};

QTEST_GUILESS_MAIN(TestXtreamPeer)
#include "test_xtream_peer.moc"
