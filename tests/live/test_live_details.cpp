/*
 * Checks how provider replies about series and movies turn into SeriesInfo, MovieInfo and minute
 * counts, when the next-episode countdown shows, and how MoviePreview keeps its loads. Most tests
 * are tables: a _data slot fills rows, and the slot of the same name fetches each row and passes
 * its JSON through j() to the parser. The lenient-reply test feeds raw bytes to the client's own
 * decoder instead. The cache test talks to a loopback server and counts the requests it received,
 * so its steps build on one another and must stay in order.
 */
#include "provider/details.h"
#include "provider/xtream_client.h"
#include "provider/xtream_error.h"
#include "support/http_server.h"
#include "support/sync_wait.h"

#include <QtTest>

namespace {

using Json = nlohmann::ordered_json;

// JSON written with single quotes, to keep the tables readable.
Json j(const char *text) { return Json::parse(QString::fromUtf8(text).replace('\'', '"').toStdString()); }

// Flattens the result so that one comparison covers grouping, order and numbering. "3=a:7/1" is
// group 3 holding episode a, whose own season is 7 and number is 1; the two season numbers come
// from different fields and may differ.
QStringList seasonDigest(const SeriesInfo &s) {
    QStringList out;
    for (const auto &season : s.seasons) {
        QStringList eps;
        for (const auto &e : season.episodes) eps << QString("%1:%2/%3").arg(e.id).arg(e.season).arg(e.number);
        out << QString::number(season.number) + "=" + eps.join(',');
    }
    return out;
}

} // namespace

// QtTest runs these private slots as tests, but calls a slot ending in _data only to fill the
// table for its namesake.
class TestLiveDetails : public QObject {
    Q_OBJECT
private slots:
    void seasons_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("seasons");
        // The reply lists season 2 first and j() keeps that order, so the sorting must come from
        // SeriesInfo. The text '1' sorts b before a, while c and d have no number and take 1 and 2
        // from their positions.
        QTest::newRow("object of seasons, numbered by position when missing")
            << "{'episodes':{'2':[{'id':'a','episode_num':2},{'id':'b','episode_num':'1'}],'1':[{'id':'c'},{'id':'d'}]}}"
            << QStringList{"1=c:1/1,d:1/2", "2=b:2/1,a:2/2"};
        QTest::newRow("object member filed by its name whatever the row says")
            << "{'episodes':{'3':[{'id':'a','season':7}]}}" << QStringList{"3=a:7/1"};
        // Row b has no season and lands in season 1. Its number 2 is its position in the whole
        // array, not within the season, and the explicit '0' of c is kept instead of being treated
        // as missing.
        QTest::newRow("array filed by each row's season")
            << "{'episodes':[{'id':'a','season':2,'episode_num':1},{'id':'b'},{'id':'c','season':'1','episode_num':'0'}]}"
            << QStringList{"1=c:1/0,b:1/2", "2=a:2/1"};
        // A key that is no number files its episodes under season 0. Seasons whose value is no
        // list, or an empty one, leave no entry at all.
        QTest::newRow("odd members skipped")
            << "{'episodes':{'x':[{'id':'a'},5,null],'4':'none','5':[]}}" << QStringList{"0=a:0/1"};
        QTest::newRow("equal numbers keep reply order")
            << "{'episodes':{'1':[{'id':'a','episode_num':1},{'id':'b','episode_num':1}]}}" << QStringList{"1=a:1/1,b:1/1"};
        QTest::newRow("episodes of another type") << "{'episodes':'soon'}" << QStringList{};
        QTest::newRow("not an object") << "[1,2]" << QStringList{};
        QTest::newRow("null") << "null" << QStringList{};
    }
    void seasons() {
        QFETCH(QString, json);
        QFETCH(QStringList, seasons);
        QCOMPARE(seasonDigest(SeriesInfo::fromJson(j(json.toUtf8().constData()))), seasons);
    }

    void seriesTextsAndFind() {
        // The empty 'cast' makes 'actors' count, the null director reads as empty, and the title
        // loses everything up to and including its S01E02 marker.
        const auto s = SeriesInfo::fromJson(j(
            "{'info':{'plot':' Um plano. ','backdrop_path':['b1.jpg','b2.jpg'],'cast':'','actors':'Ana, Bia','director':null},"
            "'episodes':{'1':[{'id':'11','title':'Show - S01E02 - The Pilot','container_extension':'mkv',"
            "'info':{'movie_image':'e.jpg','plot':'p','duration':'00:42:10'}}],'2':[{'id':'21'},{'id':'22'}]}}"));
        QCOMPARE(s.plot, QString("Um plano."));
        QCOMPARE(s.backdrop, QString("b1.jpg"));
        QCOMPARE(s.cast, QString("Ana, Bia"));
        QCOMPARE(s.director, QString());
        const Episode &e = s.seasons[0].episodes[0];
        QCOMPARE(e.title, QString("The Pilot"));
        QCOMPARE(e.containerExt, QString("mkv"));
        QCOMPARE(e.image, QString("e.jpg"));
        // 00:42:10 gives 42: the seconds are dropped, not rounded.
        QCOMPARE(e.minutes, 42);
        // The pair holds zero-based indexes, season first, not the season and episode numbers: 22
        // is the second episode of the second season. The extra parentheses keep the macro from
        // splitting at the commas inside the braces.
        QCOMPARE(s.find("22"), (std::optional<std::pair<int, int>>{{1, 1}}));
        QVERIFY(!s.find("99"));
        QCOMPARE(SeriesInfo::fromJson(j("{'info':{'backdrop_path':[]}}")).backdrop, QString());
        QCOMPARE(SeriesInfo::fromJson(j("{'info':{'backdrop_path':'one.jpg'}}")).backdrop, QString("one.jpg"));
    }

    // A details reply read as the catalogue reads rows: one bad value does not
    // lose the reply, and nesting no reply has makes it unreadable.
    void lenientReply() {
        // A raw tab and line feed, a number too large for a double and half a surrogate pair each
        // make a strict JSON parse fail, so j() could not be used here.
        const MovieInfo m = MovieInfo::fromJson(XtreamClient::decodeJsonBytes(
            "{\"info\":{\"plot\":\"one\ttwo\nthree\",\"duration_secs\":1e400,\"genre\":\"Drama\",\"cast\":\"A\\udc00\"}}"));
        QCOMPARE(m.plot, QStringLiteral("one\ttwo\nthree"));
        QCOMPARE(m.genres, QStringLiteral("Drama"));
        QCOMPARE(m.minutes, 0);
        QCOMPARE(m.cast, QStringLiteral("A") + QChar(0xFFFD));
        // The braces balance, 3001 opened and 3001 closed, so depth is the only reason for the
        // null result.
        const QByteArray deep = "{\"info\":" + QByteArray("{\"x\":").repeated(3000) + "1" + QByteArray(3001, '}');
        QVERIFY(XtreamClient::decodeJsonBytes(deep).is_null());
        QVERIFY(SeriesInfo::fromJson(XtreamClient::decodeJsonBytes(deep)).seasons.isEmpty());
    }

    void minutes_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("minutes");
        QTest::newRow("h:mm:ss") << "{'duration':'01:45:30'}" << 105;
        // The first part decides the reading: 45 is too large for an hour of the day, so 45:30 is
        // 45 minutes, while 23:30 below is 23 * 60 + 30 = 1410.
        QTest::newRow("two parts from 24 on are mm:ss") << "{'duration':'45:30'}" << 45;
        QTest::newRow("two parts below 24 are h:mm") << "{'duration':'23:30'}" << 1410;
        QTest::newRow("hours beyond reason") << "{'duration':'999999999999999999:00'}" << 0;
        QTest::newRow("hours beyond reason fall to secs") << "{'duration':'99999999999:00:00','duration_secs':120}" << 2;
        QTest::newRow("secs beyond reason") << "{'duration_secs':1e300}" << 0;
        // Dividing by 60 still leaves about 1.7e16 minutes, more than an int holds, so the result
        // is 0 instead of a wrapped number.
        QTest::newRow("secs beyond int minutes") << "{'duration_secs':'999999999999999999'}" << 0;
        // 5430 / 60 is 90.5, which becomes 91; the next row's 89.5 becomes 90.
        QTest::newRow("secs rounded half up") << "{'duration_secs':5430}" << 91;
        QTest::newRow("secs as text") << "{'duration':'', 'duration_secs':' 5370 '}" << 90;
        QTest::newRow("secs zero") << "{'duration_secs':0}" << 0;
        QTest::newRow("bad duration falls to secs") << "{'duration':'1:5','duration_secs':120}" << 2;
        QTest::newRow("nothing") << "{}" << 0;
        QTest::newRow("secs a word") << "{'duration_secs':'long'}" << 0;
    }
    void minutes() {
        QFETCH(QString, json);
        QFETCH(int, minutes);
        QCOMPARE(detailMinutes(j(json.toUtf8().constData())), minutes);
    }

    void movie_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("fields"); // plot, genres, cast, year, containerExt
        // The empty plot gives way to the description, and the blank entry after the last genre
        // comma is dropped.
        QTest::newRow("full")
            << "{'info':{'plot':'','description':'Desc','genre':'Drama,  Action ,','actors':'Ana','releasedate':'2001-05-12',"
               "'age':'14','backdrop_path':['bd.jpg']},'movie_data':{'container_extension':'mp4'}}"
            << QStringList{"Desc", "Drama · Action", "Ana", "2001", "mp4"};
        // A releasedate that is present wins even when no year can be read from it; release_date
        // is not tried then.
        QTest::newRow("release date not starting with a year")
            << "{'info':{'releasedate':'12/05/2001','release_date':'2003-01-01'}}" << QStringList{"", "", "", "", ""};
        QTest::newRow("release_date when releasedate absent")
            << "{'info':{'release_date':'2001-05-12'},'movie_data':[]}" << QStringList{"", "", "", "2001", ""};
        QTest::newRow("info of another type") << "{'info':'x','movie_data':'y'}" << QStringList{"", "", "", "", ""};
        QTest::newRow("null reply") << "null" << QStringList{"", "", "", "", ""};
    }
    void movie() {
        QFETCH(QString, json);
        QFETCH(QStringList, fields);
        const MovieInfo m = MovieInfo::fromJson(j(json.toUtf8().constData()));
        QCOMPARE((QStringList{m.plot, m.genres, m.cast, m.year, m.containerExt}), fields);
    }

    void nextUp_data() {
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<bool>("hasNext");
        QTest::addColumn<int>("left"); // -1: none
        const qint64 hour = 3600000, twenty = 1200000;
        QTest::newRow("60 min at 180 s left") << hour << hour - 180000 << true << 180;
        QTest::newRow("60 min at 181 s left") << hour << hour - 181000 << true << -1;
        QTest::newRow("20 min at 90 s left") << twenty << twenty - 90000 << true << 90;
        QTest::newRow("20 min at 91 s left") << twenty << twenty - 91000 << true << -1;
        // 89001 ms are left, and the started second counts in full, giving 90.
        QTest::newRow("rounded up") << twenty << twenty - 89001 << true << 90;
        QTest::newRow("half a second past the end") << twenty << twenty + 500 << true << 0;
        QTest::newRow("over a second past the end") << twenty << twenty + 1001 << true << -1;
        QTest::newRow("no next episode") << twenty << twenty - 10000 << false << -1;
        QTest::newRow("no duration") << qint64(0) << qint64(0) << true << -1;
    }
    void nextUp() {
        QFETCH(qint64, durationMs);
        QFETCH(qint64, positionMs);
        QFETCH(bool, hasNext);
        QFETCH(int, left);
        // A result of 0 is a real countdown value, so "none" needs a number outside the range,
        // here -1.
        QCOMPARE(nextUpSecondsLeft(false, false, durationMs, hasNext, positionMs).value_or(-1), left);
    }

    void nextUpHiddenOrDeclined() {
        // Ten seconds are left and a next episode exists, so only the flag set in each call can
        // suppress the countdown.
        QVERIFY(!nextUpSecondsLeft(true, false, 1200000, true, 1190000));
        QVERIFY(!nextUpSecondsLeft(false, true, 1200000, true, 1190000));
    }

    void moviePreviewCaches() {
        LoopbackHttpServer server;
        QVERIFY(server.start());
        server.setHandler([](const ServedRequest &req) {
            const QString id = req.query.queryItemValue("vod_id");
            if (id == "bad") return ServedReply::json("{}", 500);
            return ServedReply::json("{\"info\":{\"plot\":\"plot " + id.toUtf8() + "\"}}");
        });
        auto client = std::make_shared<const XtreamClient>(XtreamLogin{server.baseUrl(), "u", "p"});
        // Reads the server's log afresh on each call, so the counts cover the whole test so far
        // and are not reset between steps.
        const auto vodRequests = [&](const QString &id) {
            int n = 0;
            for (const auto &r : server.requests()) n += r.query.queryItemValue("vod_id") == id;
            return n;
        };

        // Two loads of one movie share one request.
        auto first = MoviePreview::load(client, "1");
        // Both loads are created before either is awaited; waiting in between would only test a
        // finished entry.
        auto again = MoviePreview::load(client, "1");
        QCOMPARE(syncWait(std::move(first)).plot, QString("plot 1"));
        QCOMPARE(syncWait(std::move(again)).plot, QString("plot 1"));
        QCOMPARE(vodRequests("1"), 1);

        // A failure reaches the caller and is forgotten.
        QVERIFY_THROWS_EXCEPTION(XtreamHttpError, syncWait(MoviePreview::load(client, "bad")));
        QVERIFY_THROWS_EXCEPTION(XtreamHttpError, syncWait(MoviePreview::load(client, "bad")));
        QCOMPARE(vodRequests("bad"), 2);

        // The 161st movie pushes the first out.
        for (int i = 2; i <= 161; ++i) syncWait(MoviePreview::load(client, QString::number(i)));
        // Movies 1 to 161 were loaded, one more than the cache holds.
        QCOMPARE(MoviePreview::cachedCount(client), 160);
        // Movie 2 is checked before movie 1, because reloading 1 adds to a full cache and could
        // push 2 out.
        syncWait(MoviePreview::load(client, "2"));
        QCOMPARE(vodRequests("2"), 1);
        syncWait(MoviePreview::load(client, "1"));
        QCOMPARE(vodRequests("1"), 2);

        // Another client has its own cache; a gone client's cache goes with it.
        auto other = std::make_shared<const XtreamClient>(XtreamLogin{server.baseUrl(), "u", "p"});
        // The login is the same, so the cache must belong to the client object and not to the
        // address or user.
        QCOMPARE(MoviePreview::cachedCount(other), 0);
        client.reset();
        syncWait(MoviePreview::load(other, "2"));
        QCOMPARE(vodRequests("2"), 2);
    }
};

QTEST_GUILESS_MAIN(TestLiveDetails)
#include "test_live_details.moc"
