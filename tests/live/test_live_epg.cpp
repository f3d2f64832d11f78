/*
 * Checks how programme-guide replies become EpgItem lists, how far an item has run at a given
 * moment, which items are now and next, and the catch-up address made from an item. tryParse reads
 * one row, parseList orders a list and drops overlaps, and parseReply starts from raw bytes;
 * replyMatchesRows holds parseReply to the result of decoding the body and calling parseList. The
 * number passed along with the JSON is a clock offset in seconds, taken off numeric stamps but not
 * off times given as text. Expected local times come from local(), which uses the same zone as the
 * parser.
 */
#include "live/epg.h"
#include "provider/xtream_json.h"

#include <QtTest>

namespace {

using Json = nlohmann::ordered_json;

// JSON written with single quotes, to keep the tables readable.
Json j(const char *text) { return Json::parse(QString::fromUtf8(text).replace('\'', '"').toStdString()); }

QString b64(const QString &s) { return QString::fromLatin1(s.toUtf8().toBase64()); }

// Builds the time in the machine's own zone, which is also how guide text without a zone is read,
// so the expected values hold wherever the tests run.
QDateTime local(int y, int mo, int d, int h, int mi, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

EpgItem item(const QDateTime &start, const QDateTime &end, const QString &title = {}, const QString &raw = {}) {
    return EpgItem(title, {}, start, end, raw);
}

// Writes the start stamp as text and the stop stamp as a number, so list tests pass through both
// forms that providers may send.
Json row(qint64 start, qint64 stop, const QString &title = "x") {
    Json r = Json::object();
    r["start_timestamp"] = QString::number(start).toStdString();
    r["stop_timestamp"] = stop;
    r["title"] = title.toStdString();
    return r;
}

} // namespace

// The slots share no state: each builds its own items, so they do not depend on the order in which
// they run.
class TestLiveEpg : public QObject {
    Q_OBJECT
private slots:
    void timestampsLessTheClockOffset() {
        // With an offset of 100, 1000 becomes 900 and 4600 becomes 4500, which leaves the length
        // at 3600 s or 60 minutes.
        const auto it = EpgItem::tryParse(j("{'start_timestamp':'1000','stop_timestamp':4600,'start':' 1970 '}"), 100);
        QVERIFY(it);
        QCOMPARE(it->start().toSecsSinceEpoch(), 900);
        QCOMPARE(it->end().toSecsSinceEpoch(), 4500);
        // Local time: its fields are those of the local clock.
        QCOMPARE(it->start().time(), QDateTime::fromSecsSinceEpoch(900).time());
        // The start text is kept, trimmed, even though the stamp supplied the time; catchUpUrl
        // builds its address from this text when it can.
        QCOMPARE(it->rawStart(), QString("1970"));
        QCOMPARE(it->minutes(), qint64(60));
    }

    void rows_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("made");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        // Stands in for both times in rows that must be refused; rows() returns before comparing
        // them.
        const QDateTime none;
        QTest::newRow("zero stamp falls back to the local text")
            << "{'start_timestamp':0,'start':'2024-05-01 20:00:00','end':'2024-05-01 21:00:00'}" << true
            << local(2024, 5, 1, 20, 0) << local(2024, 5, 1, 21, 0);
        // The end uses the compact form without dashes or colons: 23:30 at +0200 is 21:30 UTC.
        QTest::newRow("text with a zone")
            << "{'start':'2024-05-01T20:00:00Z','end':'20240501T2330+0200'}" << true
            << QDateTime(QDate(2024, 5, 1), QTime(20, 0), Qt::UTC) << QDateTime(QDate(2024, 5, 1), QTime(21, 30), Qt::UTC);
        // Start and end are resolved separately, so one may come from text and the other from a
        // stamp. 20:00 at -03:00 is 23:00 UTC, and the 250 ms survive.
        QTest::newRow("fraction and offset with colon")
            << "{'start':'2024-05-01 20:00:00.250-03:00','stop_timestamp':'9999999999'}" << true
            << QDateTime(QDate(2024, 5, 1), QTime(23, 0, 0, 250), Qt::UTC) << QDateTime::fromSecsSinceEpoch(9999999999);
        QTest::newRow("hours only") << "{'start':'2024-05-01 20','end':'2024-05-01 21'}" << true
                                    << local(2024, 5, 1, 20, 0) << local(2024, 5, 1, 21, 0);
        // An item must end after it starts; a length of zero is refused like a negative one.
        QTest::newRow("end equals start") << "{'start_timestamp':100,'stop_timestamp':100}" << false << none << none;
        QTest::newRow("end before start") << "{'start_timestamp':200,'stop_timestamp':100}" << false << none << none;
        QTest::newRow("unparsable text") << "{'start':'01/05/2024 20:00','end':'2024-05-01 21:00'}" << false << none
                                         << none;
        QTest::newRow("bad month") << "{'start':'2024-13-01 20:00','end':'2024-12-01 21:00'}" << false << none << none;
        QTest::newRow("stamp as a word") << "{'start_timestamp':'soon','stop_timestamp':100}" << false << none << none;
        QTest::newRow("null members") << "{'start':null,'end':null,'title':null}" << false << none << none;
        // The stamp is a valid 64-bit number but no usable time, so the end comes from the text:
        // ten minutes past the epoch, or 600 s.
        QTest::newRow("stop stamp at the 64-bit limit falls back to the text")
            << "{'start_timestamp':100,'stop_timestamp':'9223372036854775807','end':'1970-01-01T00:10:00Z'}" << true
            << QDateTime::fromSecsSinceEpoch(100) << QDateTime::fromSecsSinceEpoch(600, Qt::UTC);
        // This is the first second of the year 10000 in UTC, and with no end text to fall back on
        // the row is lost.
        QTest::newRow("stamp past the year 9999") << "{'start_timestamp':100,'stop_timestamp':253402300800}" << false
                                                   << none << none;
        QTest::newRow("not an object") << "[1]" << false << none << none;
    }
    void rows() {
        QFETCH(QString, json);
        QFETCH(bool, made);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        const auto it = EpgItem::tryParse(j(json.toUtf8().constData()), 0);
        QCOMPARE(bool(it), made);
        if (!it) return;
        // QDateTime compares instants, so an expected value in UTC matches an item held in local
        // time.
        QCOMPARE(it->start(), start);
        QCOMPARE(it->end(), end);
    }

    // The offset is subtracted from stamps near the 64-bit limit without overflowing.
    void offsetOnHugeStamps() {
        // Taking off -1000 adds 1000, which would carry both stamps past 9223372036854775807. Both
        // times therefore come from the text, and the offset leaves those untouched.
        const auto it = EpgItem::tryParse(
            j("{'start_timestamp':'9223372036854775000','start':'2024-05-01 20:00:00','stop_timestamp':'9223372036854775807',"
              "'end':'2024-05-01 21:00:00'}"),
            -1000);
        QVERIFY(it);
        QCOMPARE(it->start(), local(2024, 5, 1, 20, 0));
        QCOMPARE(it->end(), local(2024, 5, 1, 21, 0));
        QCOMPARE(it->minutes(), qint64(60));
        // An offset that carries a sane stamp past the end of time leaves it unusable too.
        QVERIFY(!EpgItem::tryParse(j("{'start_timestamp':253402300000,'stop_timestamp':253402300799}"), -1000000));
    }

    // Years apart, the length in minutes passes what 32 bits hold, and so does the
    // duration of the catch-up address made from it.
    void lengthOfFarApartStamps() {
        const auto it = EpgItem::tryParse(j("{'start':'0001-01-01T00:00:00Z','end':'9999-12-31T23:59:00Z'}"), 0);
        QVERIFY(it);
        // 3652059 days of 1440 minutes, less the one minute missing at the end, make 5258964959;
        // an unsigned 32-bit number stops at 4294967295.
        QCOMPARE(it->minutes(), qint64(5258964959));
        QVERIFY(catchUpUrl(*it, "http://h", "u", "p", "1").endsWith("&duration=5258964959"));
    }

    void texts_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("shown");
        QTest::newRow("base64 of utf-8") << b64(QString::fromUtf8(" Jornal das Dez – edição ")) << QString::fromUtf8("Jornal das Dez – edição");
        const QString odd = QString::fromUtf8("¿Qué?>>");
        // The nine bytes of this text encode to twelve characters, the last of them '-', which the
        // standard alphabet lacks. Nine bytes need no padding anyway, so the row "missing padding
        // added" is the one that covers its absence.
        QTest::newRow("url-safe without padding")
            << QString::fromLatin1(odd.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
            << odd;
        QTest::newRow("not base64") << QString("Jornal das Dez") << QString("Jornal das Dez");
        // Four letters of the base64 alphabet do decode, here to the bytes 35 EC 2C. EC opens a
        // three-byte sequence that 2C cannot continue, so the text is shown as given.
        QTest::newRow("base64 of bytes that are not utf-8") << QString("News") << QString("News");
        // Five characters leave one over after a group of four, and no padding can complete a
        // single one.
        QTest::newRow("bad length") << QString("abcde") << QString("abcde");
        QTest::newRow("padding in the middle") << QString("YQ==YQ==") << QString("YQ==YQ==");
        // Six characters lack two '=' signs to fill the second group of four.
        QTest::newRow("missing padding added") << QString("YWJjZA") << QString("abcd");
        QTest::newRow("empty") << QString() << QString();
    }
    void texts() {
        QFETCH(QString, given);
        QFETCH(QString, shown);
        QCOMPARE(decodeGuideText(given), shown);
    }

    void rowTextsAreDecodedAndTrimmed() {
        Json r = row(1000, 2000);
        // The blanks lie outside the encoded text, so they must not stop it from being recognised
        // as base64.
        r["title"] = "  " + b64("Filme").toStdString() + " ";
        // A number in a text member is read as its digits rather than dropped.
        r["description"] = 42;
        const auto it = EpgItem::tryParse(r, 0);
        QCOMPARE(it->title(), QString("Filme"));
        QCOMPARE(it->description(), QString("42"));
    }

    void listOrderAndOverlap() {
        const qint64 t = 1714600000;
        // The rows are out of order on purpose: "second" comes before "first", so overlaps can
        // only be judged after sorting by start. "broken" stops before it starts and never becomes
        // an item.
        std::vector<Json> rows{
            row(t + 1800, t + 3600, "second"),
            row(t, t + 1800 + 180, "first"),      // ends 180 s after "second" starts: "second" goes
            row(t + 3600, t + 5400, "third"),
            row(t + 3600, t + 5400, "third again"), // same start: reply order, then overlap drops it
            row(t + 5400 - 120, t + 7200, "fourth"), // exactly 120 s before the last end: kept
            row(10, 5, "broken"),
        };
        QStringList titles;
        for (const auto &it : EpgItem::parseList(rows, 0)) titles << it.title();
        QCOMPARE(titles, (QStringList{"first", "third", "fourth"}));

        std::vector<Json> same{row(t, t + 60, "a"), row(t, t + 60, "b")};
        // With b now ending before a, a sort that used the end to settle equal starts would put b
        // first.
        same[1]["stop_timestamp"] = t + 30;
        // Equal starts keep the reply's order: "a" first; "b" overlaps by less than 120 s.
        titles.clear();
        for (const auto &it : EpgItem::parseList(same, 0)) titles << it.title();
        QCOMPARE(titles, (QStringList{"a", "b"}));
    }

    void replyBytes() {
        // The bare number and the string in the listing are passed over without losing the row
        // after them.
        const QByteArray body = "{\"epg_listings\":[1,\"x\",{\"start_timestamp\":\"100\",\"stop_timestamp\":\"200\","
                                "\"title\":\"\xff\xfe\"}]}";
        const auto items = EpgItem::parseReply(body, 0);
        QCOMPARE(items.size(), 1);
        // Each invalid byte becomes one replacement character, and the row itself survives.
        QCOMPARE(items[0].title(), QString(QChar(0xFFFD)) + QChar(0xFFFD));
        QVERIFY(EpgItem::parseReply("not json", 0).isEmpty());
        // A listing of the wrong type gives an empty list, just like a body that is no JSON.
        QVERIFY(EpgItem::parseReply("{\"epg_listings\":{}}", 0).isEmpty());
        QVERIFY(EpgItem::parseList(j("{'a':1}"), 0).isEmpty());
    }

    // The reply reader and the row reader agree on every body.
    void replyMatchesRows_data() {
        QTest::addColumn<QByteArray>("body");
        // One good row, reused in many of the bodies below; the single quotes become double ones
        // in replyMatchesRows().
        const QByteArray ok = "{'start_timestamp':'100','stop_timestamp':200,'title':'VMOtdGU=','description':' d '}";
        QTest::newRow("plain") << QByteArray("{'epg_listings':[" + ok + "]}");
        // The member x holds a listing of its own that must not be taken for the reply's, and a
        // row wrapped in an inner array is no row.
        QTest::newRow("odd elements and members")
            << QByteArray("{'x':{'epg_listings':[1]},'epg_listings':[null,'s',[" + ok + "]," + ok +
                          ",{'start_timestamp':150.0,'stop_timestamp':true,'end':'1970-01-01 00:10','title':{'a':1},'start':"
                          "'1970-01-01T00:02:00Z'}]}");
        // The repeated key replaces the first value, so a reader that gathers rows as it goes must
        // forget those it already has.
        QTest::newRow("last listing wins") << QByteArray("{'epg_listings':[" + ok + "],'epg_listings':[]}");
        QTest::newRow("listing not an array") << QByteArray("{'epg_listings':{'a':" + ok + "}}");
        // No count is pinned for this body, so the test asks only that both readers agree, not
        // what they return.
        QTest::newRow("trailing garbage") << QByteArray("{'epg_listings':[" + ok + "]} x");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{'epg_listings':[" + ok + "]}");
        QTest::newRow("invalid utf-8") << QByteArray("{'epg_listings':[{'start_timestamp':1,'stop_timestamp':9,'title':'a\xff'}]}");
        QTest::newRow("truncated") << QByteArray("{'epg_listings':[" + ok);
        QTest::newRow("a list") << QByteArray("[" + ok + "]");
        // What the catalogue reader forgives, the guide forgives too.
        QTest::newRow("raw tab and line feed in a text")
            << QByteArray("{'epg_listings':[{'start_timestamp':1,'stop_timestamp':9,'title':'a\tb','description':'x\ny'}]}");
        QTest::newRow("number beyond a double") << QByteArray("{'epg_listings':[{'start_timestamp':1,'stop_timestamp':9,'x':1e400}," + ok + "]}");
        // A stop stamp of 400 digits fits no integer type, so the end comes from the text and the
        // row is kept.
        QTest::newRow("huge integer") << QByteArray("{'epg_listings':[{'start_timestamp':1,'stop_timestamp':" + QByteArray(400, '9') + ",'end':'1970-01-01T00:10:00Z'}]}");
        QTest::newRow("lone surrogate") << QByteArray("{'epg_listings':[{'start_timestamp':1,'stop_timestamp':9,'title':'a\\ud800b'}]}");
        // The listing stands before the deep part and is complete by then, yet the whole reply
        // must count as unreadable and give no rows.
        QTest::newRow("nested too deep") << QByteArray("{'epg_listings':[" + ok + "],'x':" + QByteArray(5000, '[') + QByteArray(5000, ']') + "}");
    }
    void replyMatchesRows() {
        QFETCH(QByteArray, body);
        body.replace('\'', '"');
        // Turns items into plain text with times in milliseconds, so a mismatch shows up as
        // readable lines.
        const auto text = [](const QList<EpgItem> &items) {
            QStringList out;
            for (const auto &i : items)
                out << QStringList{i.title(), i.description(), QString::number(i.start().toMSecsSinceEpoch()),
                                   QString::number(i.end().toMSecsSinceEpoch()), i.rawStart()}
                           .join('|');
            return out;
        };
        const Json doc = decodeJsonBytes(body);
        // The key is looked up before it is indexed, because indexing a const JSON object with an
        // absent key is undefined behaviour.
        const Json *listing = doc.is_object() && doc.contains("epg_listings") ? &doc["epg_listings"] : nullptr;
        // Both paths get the same offset of 7; with 0, a reader that ignored the offset would go
        // unnoticed.
        const auto fromRows = listing ? EpgItem::parseList(*listing, 7) : QList<EpgItem>();
        QCOMPARE(text(EpgItem::parseReply(body, 7)), text(fromRows));
        // Agreement alone would also hold if both readers returned nothing, so this body and those
        // in the map below have their row counts fixed too.
        if (QTest::currentDataTag() == QByteArray("odd elements and members")) QCOMPARE(fromRows.size(), 2);
        static const QMap<QByteArray, int> counts = {{"raw tab and line feed in a text", 1}, {"number beyond a double", 2},
                                                     {"huge integer", 1}, {"lone surrogate", 1}, {"nested too deep", 0}};
        if (counts.contains(QTest::currentDataTag())) QCOMPARE(fromRows.size(), counts[QTest::currentDataTag()]);
    }

    void progress_data() {
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("endMs");
        QTest::addColumn<qint64>("nowMs");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("live");
        QTest::newRow("not started") << qint64(10000) << qint64(20000) << qint64(5000) << 0.0 << false;
        QTest::newRow("ended") << qint64(10000) << qint64(20000) << qint64(25000) << 1.0 << false;
        QTest::newRow("half way") << qint64(10000) << qint64(20000) << qint64(15000) << 0.5 << true;
        // The start belongs to the programme and the end does not, so of two programmes back to
        // back only the later one is live at the change.
        QTest::newRow("starts now is live") << qint64(10000) << qint64(20000) << qint64(10000) << 0.0 << true;
        QTest::newRow("ends now is over") << qint64(10000) << qint64(20000) << qint64(20000) << 1.0 << false;
        // In whole seconds this item has length 0; progress must then be 0 rather than a division
        // by zero, while isLive still goes by the exact times.
        QTest::newRow("shorter than a second") << qint64(10000) << qint64(10900) << qint64(10500) << 0.0 << true;
        // 1999 ms count as one full second out of four, hence 0.25 and not nearly 0.5.
        QTest::newRow("whole seconds only") << qint64(0) << qint64(4000) << qint64(1999) << 0.25 << true;
    }
    void progress() {
        QFETCH(qint64, startMs);
        QFETCH(qint64, endMs);
        QFETCH(qint64, nowMs);
        QFETCH(double, progress);
        QFETCH(bool, live);
        const EpgItem it = item(QDateTime::fromMSecsSinceEpoch(startMs), QDateTime::fromMSecsSinceEpoch(endMs));
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs);
        QCOMPARE(it.progress(now), progress);
        QCOMPARE(it.isLive(now), live);
    }

    void nowAndNext() {
        const QDateTime now = local(2024, 5, 1, 20, 0);
        QList<EpgItem> items{item(now.addSecs(-3600), now.addSecs(-60), "ended")};
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        auto r = ::nowAndNext(items, now);
        QVERIFY(!r.now);
        QVERIFY(r.next.isEmpty());

        // Both items are live: "on" began a minute ago and "also on" begins exactly now.
        items << item(now.addSecs(-60), now.addSecs(600), "on") << item(now, now.addSecs(60), "also on");
        // Five later items, ten minutes apart, of which only the nearest three may appear in next.
        for (int i = 1; i <= 5; ++i) items << item(now.addSecs(600 * i), now.addSecs(600 * i + 600), QString::number(i));
        r = ::nowAndNext(items, now);
        QCOMPARE(r.now->title(), QString("also on")); // a later live item replaces an earlier one
        QStringList next;
        for (const auto &n : r.next) next << n.title();
        QCOMPARE(next, (QStringList{"1", "2", "3"}));
    }

    void catchUp_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("url");
        // The server's double slash is kept as it is; a slash is added only where there is none,
        // as the next row shows. The date and time come from the raw text, not from the item's own
        // start in March, and the seconds are left out.
        QTest::newRow("raw start with date and time")
            << "http://tv.example//" << "2024-05-01 20:30:00"
            << "http://tv.example//streaming/timeshift.php?username=u&password=p&stream=9&start=2024-05-01:20-30&duration=45";
        QTest::newRow("raw start with T") << "http://tv.example" << "2024-05-01T20:30"
                                          << "http://tv.example/streaming/timeshift.php?username=u&password=p&stream=9&start=2024-05-01:20-30&duration=45";
        QTest::newRow("empty raw start uses the local start")
            << "http://tv.example/" << ""
            << "http://tv.example/streaming/timeshift.php?username=u&password=p&stream=9&start=2024-03-05:08-07&duration=45";
        // A date without a time cannot fill the start field, so the item's local start is used as
        // if the raw text were empty.
        QTest::newRow("raw start without time") << "http://tv.example/" << "2024-05-01"
                                                << "http://tv.example/streaming/timeshift.php?username=u&password=p&stream=9&start=2024-03-05:08-07&duration=45";
    }
    void catchUp() {
        QFETCH(QString, server);
        QFETCH(QString, raw);
        QFETCH(QString, url);
        // From 08:07:00 to 08:52:59 is 45 minutes and 59 seconds; the duration in the address is
        // cut to 45.
        const EpgItem it = item(local(2024, 3, 5, 8, 7), local(2024, 3, 5, 8, 52, 59), "x", raw);
        QCOMPARE(catchUpUrl(it, server, "u", "p", "9"), url);
    }
};

QTEST_GUILESS_MAIN(TestLiveEpg)
#include "test_live_epg.moc"
