/*
 * Feeds JSON replies and cache files to the catalog parser and checks three results: the typed
 * items, the reduced "cut" rows written for the cache, and the items read back from those rows.
 * Single rows go through small helpers, while whole parts are compared with an independent
 * reduction made with nlohmann. Generated lists of more than 3 MiB repeat the checks where input
 * is read in several windows and cut rows are streamed to a sink. The last tests cover the match
 * key kept with each title and the Catalog object that holds the current lists.
 */
#include "provider/catalog.h"
#include "provider/titles.h"
#include "catalog_rows_fixture.h"
#include "support/catalog_gen.h"

#include <nlohmann/json.hpp>

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// Copies the rows out of the variant. A different item type or a null list gives an empty vector,
// so a mix-up shows as a wrong size, or as an exception from at(0) in the callers. The copy also
// outlives a temporary parse result, which generatedCatalog relies on.
template <typename T>
std::vector<T> itemsOf(const CatalogItems &items) {
    const auto *list = std::get_if<std::shared_ptr<const std::vector<T>>>(&items);
    if (!list || !*list) return {};
    return **list;
}

// Parses one object as a list of one row. It stops through qFatal because QVERIFY expands to a
// plain return by default, which a function with a result cannot use. A row that is not an object
// would be dropped and end at the size check.
template <typename T>
T one(CatalogPart part, const QByteArray &row) {
    auto parsed = parseCatalogPart(part, "[" + row + "]");
    if (!parsed) qFatal("row did not parse: %s", row.constData());
    const auto items = itemsOf<T>(parsed->items);
    if (items.size() != 1) qFatal("expected one item");
    return items.front();
}

VodItem movie(const QByteArray &row) { return one<VodItem>(CatalogPart::vod, row); }
SeriesItem show(const QByteArray &row) { return one<SeriesItem>(CatalogPart::series, row); }
LiveStream channel(const QByteArray &row) { return one<LiveStream>(CatalogPart::live, row); }

// Builds the layout the cache itself uses: "at" first, then "items", no blanks. For example, 5 and
// [] give {"at":5,"items":[]}. Tests that want the reader's other route add a blank after the
// brace or swap the members, so keep this spelling exact.
QByteArray wrapCache(qint64 at, const QByteArray &items) {
    return "{\"at\":" + QByteArray::number(at) + ",\"items\":" + items + "}";
}


// The cut rows written out plainly with nlohmann, as a second opinion on the
// streaming cutter.
nlohmann::ordered_json slimmed(CatalogPart part, const QByteArray &body) {
    // The order of the names matters: members are written in this order, whatever order the
    // provider used, and ordered_json keeps it. A comparison with the parser's output therefore
    // also fails when a member is merely in another place.
    static const std::map<CatalogPart, std::vector<std::string>> fields = {
        {CatalogPart::live, {"stream_id", "num", "name", "stream_icon", "category_id", "epg_channel_id",
                             "tv_archive", "tv_archive_duration"}},
        {CatalogPart::vod, {"stream_id", "num", "name", "stream_icon", "category_id", "rating",
                            "container_extension", "added", "cast", "actors", "director", "directors", "tmdb",
                            "tmdb_id", "year", "release_date", "releasedate"}},
        {CatalogPart::series, {"series_id", "num", "name", "cover", "category_id", "added", "last_modified",
                               "rating", "plot", "cast", "director", "youtube_trailer", "backdrop_path", "tmdb",
                               "tmdb_id", "releaseDate", "release_date", "year"}},
    };
    // The three category parts have no entry in the map above and share this list. The missing
    // entry is used again below to tell that a part gets no match key.
    static const std::vector<std::string> cats = {"category_id", "category_name", "parent_id"};
    const auto it = fields.find(part);
    const auto &keep = it == fields.end() ? cats : it->second;
    auto rows = nlohmann::ordered_json::array();
    for (const auto &row : nlohmann::ordered_json::parse(body.constBegin(), body.constEnd())) {
        // Elements that are not objects vanish, but an object with nothing worth keeping stays as
        // {}. Row counts from the parser must agree with that.
        if (!row.is_object()) continue;
        auto out = nlohmann::ordered_json::object();
        for (const auto &k : keep) {
            const auto v = row.find(k);
            // Only null and exactly empty text are left out. The values 0, false, [] and a text of
            // blanks stay, so "tmdb":"0" still appears in a cut row although no id is read from
            // it.
            if (v == row.end() || v->is_null() || (v->is_string() && v->get<std::string>().empty())) continue;
            // An array of pictures shrinks to its first element but remains an array: ["a","b"]
            // becomes ["a"]. A plain text stays as it is, and an empty array, number or object is
            // dropped. The continue keeps the general copy below from putting the full value back.
            if (k == "backdrop_path") {
                if (v->is_array() && !v->empty()) out[k] = nlohmann::ordered_json::array({v->front()});
                else if (v->is_string()) out[k] = *v;
                continue;
            }
            out[k] = *v;
        }
        // Movies and series keep their match key after the provider's members.
        const auto name = out.find("name");
        // The name is looked up in the reduced row, so a missing, null or empty name gives no key.
        // A title whose key comes out empty, such as one wholly in Cyrillic, gets no member at all
        // rather than an empty text.
        if (it != fields.end() && part != CatalogPart::live && name != out.end() && name->is_string()) {
            const QString key = titleKey(QString::fromStdString(name->get<std::string>()));
            if (!key.isEmpty()) out["match_key"] = key.toStdString();
        }
        rows.push_back(out);
    }
    return rows;
}

} // namespace

// QtTest calls each slot ending in _data first and then runs the matching slot once per row it
// added. No state is shared through members, so the tests do not depend on their order.
class TestCatalog : public QObject {
    Q_OBJECT
private slots:
    void liveRow_data() {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<bool>("archive");
        QTest::addColumn<int>("days");
        QTest::newRow("number 1, days as text") << QByteArray(R"("tv_archive":1,"tv_archive_duration":"3")") << true << 3;
        QTest::newRow("text 1, days as number") << QByteArray(R"("tv_archive":"1","tv_archive_duration":7)") << true << 7;
        QTest::newRow("text 0") << QByteArray(R"("tv_archive":"0")") << false << 0;
        QTest::newRow("missing") << QByteArray() << false << 0;
        // The archive flag is set for 1 and "1". A JSON true is a different value here and leaves
        // it off.
        QTest::newRow("true is not 1") << QByteArray(R"("tv_archive":true)") << false << 0;
        // Days as text may have blanks around them and a plus sign, so " +5 " reads as 5. Anything
        // that is not a whole number gives 0, which includes 2.0.
        QTest::newRow("days with blanks and sign") << QByteArray(R"("tv_archive_duration":" +5 ")") << false << 5;
        QTest::newRow("days not an integer") << QByteArray(R"("tv_archive_duration":"5 days")") << false << 0;
        QTest::newRow("days a fraction") << QByteArray(R"("tv_archive_duration":2.0)") << false << 0;
        // 9999999999 is above the largest int, 2147483647. The expected 0 rules out a wrapped or
        // clamped number.
        QTest::newRow("days beyond int") << QByteArray(R"("tv_archive_duration":"9999999999")") << false << 0;
    }
    void liveRow() {
        QFETCH(QByteArray, row);
        QFETCH(bool, archive);
        QFETCH(int, days);
        // The object is left open so that the members under test can be spliced in before the
        // closing brace. For the "missing" case no comma may be added, since ",}" is not valid
        // JSON and one() would end the run.
        QByteArray json = R"({"stream_id":12,"name":" BBC One ","num":3,"epg_channel_id":"bbc.uk")";
        if (!row.isEmpty()) json += "," + row;
        json += "}";
        const LiveStream l = channel(json);
        // The id and the channel number arrive as JSON numbers and are held as text.
        QCOMPARE(l.streamId, QStringLiteral("12"));
        QCOMPARE(l.name, QStringLiteral(" BBC One "));  // live names keep their blanks
        QCOMPARE(l.num, QStringLiteral("3"));
        QCOMPARE(l.epgChannelId, QStringLiteral("bbc.uk"));
        QCOMPARE(l.archive, archive);
        QCOMPARE(l.archiveDays, days);
    }

    // The second name is used when the first is absent, null or an empty text. The order of the
    // members in the row plays no part: in "cast wins", actors comes first and is still passed
    // over.
    void movieFallbacks_data() {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("cast");
        QTest::addColumn<QString>("director");
        QTest::newRow("cast absent") << QByteArray(R"({"actors":"A","directors":"D"})") << "A" << "D";
        QTest::newRow("cast null") << QByteArray(R"({"cast":null,"actors":"A","director":null,"directors":"D"})") << "A" << "D";
        QTest::newRow("cast empty") << QByteArray(R"({"cast":"","actors":"A","director":"","directors":"D"})") << "A" << "D";
        QTest::newRow("cast wins") << QByteArray(R"({"actors":"A","cast":"C","director":"E","directors":"D"})") << "C" << "E";
        // A first name that is present with an unusable type blocks the fallback. The empty array
        // reads as no text, and "actors" is not consulted.
        QTest::newRow("cast of another type") << QByteArray(R"({"cast":[],"actors":"A"})") << "" << "";
    }
    void movieFallbacks() {
        QFETCH(QByteArray, row);
        QFETCH(QString, cast);
        QFETCH(QString, director);
        const VodItem v = movie(row);
        QCOMPARE(v.cast, cast);
        QCOMPARE(v.director, director);
    }

    // Members are tried in a fixed order, and a value that gives no usable year passes the turn to
    // the next one. The year in the name comes last. 0 means that no year was found.
    void years_data() {
        QTest::addColumn<bool>("isSeries");
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<int>("year");
        QTest::newRow("date text") << false << QByteArray(R"({"year":"2019-05-01"})") << 2019;
        // 1899 is too early to be accepted, so the search goes on and takes 2003 from the date.
        QTest::newRow("out of range, then date") << false << QByteArray(R"({"year":"1899","release_date":"2003-01-01"})") << 2003;
        QTest::newRow("releasedate last") << false << QByteArray(R"({"releasedate":" 2005"})") << 2005;
        QTest::newRow("name's year") << false << QByteArray("{\"name\":\"Title (2011)\"}") << 2011;
        QTest::newRow("name's year after bad members") << false << QByteArray("{\"name\":\"Title (2011)\",\"year\":\"n/a\"}") << 2011;
        QTest::newRow("number") << false << QByteArray(R"({"year":2019})") << 2019;
        QTest::newRow("too short") << false << QByteArray(R"({"year":"201"})") << 0;
        // For series, releaseDate comes before year. 2036 lies above the accepted range, so 2012
        // is used; the next row, where both values are usable, shows the order by giving 1998 and
        // not 2001.
        QTest::newRow("series order") << true << QByteArray(R"({"releaseDate":"2036","year":2012})") << 2012;
        QTest::newRow("series releaseDate first") << true << QByteArray(R"({"year":"2001","releaseDate":"1998-01-01"})") << 1998;
        // "releasedate" in lower case belongs to movies. A series with nothing else to go by stays
        // at 0.
        QTest::newRow("series movie key ignored") << true << QByteArray(R"({"releasedate":"1998"})") << 0;
    }
    void years() {
        QFETCH(bool, isSeries);
        QFETCH(QByteArray, row);
        QFETCH(int, year);
        QCOMPARE(isSeries ? show(row).year : movie(row).year, year);
    }

    void tmdb_data() {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("id");
        // Zero does not count as an id, so the search moves on to tmdb_id, whose blanks are
        // removed.
        QTest::newRow("zero skipped, blanks trimmed") << QByteArray(R"({"tmdb":0,"tmdb_id":" 550 "})") << "550";
        QTest::newRow("leading zeros") << QByteArray(R"({"tmdb":"00123"})") << "123";
        QTest::newRow("negative and letters") << QByteArray(R"({"tmdb":-5,"tmdb_id":"abc"})") << "";
        // "First" means the first member name asked, not the first in the row. tmdb gives 1
        // although tmdb_id stands before it.
        QTest::newRow("first wins") << QByteArray(R"({"tmdb_id":2,"tmdb":1})") << "1";
        QTest::newRow("absent") << QByteArray("{}") << "";
    }
    void tmdb() {
        QFETCH(QByteArray, row);
        QFETCH(QString, id);
        // Movies and series follow the same id rules, so each row is read as both types.
        QCOMPARE(movie(row).tmdbId, id);
        QCOMPARE(show(row).tmdbId, id);
    }

    // Each row gives the raw value, the path expected in the item and the exact cut row. The rows
    // have no name, so no match key joins the cut form.
    void backdrop_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("cut");
        QTest::newRow("empty array") << QByteArray("[]") << "" << QByteArray("{}");
        QTest::newRow("two texts") << QByteArray(R"([ "a", "b" ])") << "a" << QByteArray(R"({"backdrop_path":["a"]})");
        QTest::newRow("text") << QByteArray(R"("x")") << "x" << QByteArray(R"({"backdrop_path":"x"})");
        QTest::newRow("number") << QByteArray("5") << "" << QByteArray("{}");
        QTest::newRow("object") << QByteArray(R"({"a":1})") << "" << QByteArray("{}");
        // The item and the cut row may differ. The first element is an array, which gives no path,
        // yet it is kept in the cut row, with its inner blanks removed.
        QTest::newRow("nested first") << QByteArray(R"([ [1, 2], "b"])") << "" << QByteArray(R"({"backdrop_path":[[1,2]]})");
    }
    void backdrop() {
        QFETCH(QByteArray, value);
        QFETCH(QString, path);
        QFETCH(QByteArray, cut);
        auto parsed = parseCatalogPart(CatalogPart::series, "[{\"backdrop_path\":" + value + "}]");
        QVERIFY(parsed);
        QCOMPARE(itemsOf<SeriesItem>(parsed->items).at(0).backdropPath, path);
        // Compared byte for byte, so blanks left inside the value would fail here even though they
        // mean nothing in JSON.
        QCOMPARE(parsed->cacheBytes, "[" + cut + "]");
    }

    // The rating can hold any JSON value, and this table fixes the text that results. Integers
    // keep their digits, fractions and exponents come out as a formatted double (1.5e3 becomes
    // "1500.0"), and null, arrays and objects give no text.
    void textForms_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << QByteArray("12") << "12";
        QTest::newRow("negative zero") << QByteArray("-0") << "0";
        QTest::newRow("fraction") << QByteArray("7.5") << "7.5";
        QTest::newRow("whole fraction") << QByteArray("8.0") << "8.0";
        QTest::newRow("exponent") << QByteArray("1.5e3") << "1500.0";
        QTest::newRow("huge") << QByteArray("1e300") << "1e+300";
        // Thirty digits fit neither a 64-bit integer nor a double without loss. They must come out
        // digit for digit instead of in the exponent form that the "huge" row gets.
        QTest::newRow("beyond 64 bits") << QByteArray("123456789012345678901234567890") << "123456789012345678901234567890";
        QTest::newRow("true") << QByteArray("true") << "true";
        QTest::newRow("false") << QByteArray("false") << "false";
        QTest::newRow("null") << QByteArray("null") << "";
        QTest::newRow("array") << QByteArray("[1]") << "";
        QTest::newRow("object") << QByteArray(R"({"a":"b"})") << "";
        QTest::newRow("escapes") << QByteArray("\"a\\\"b\\u00e9\\/\"") << QString::fromUtf8("a\"bé/");
        QTest::newRow("surrogate pair") << QByteArray(R"("\ud83c\udfac")") << QString::fromUtf8("🎬");
        // Half of a surrogate pair cannot stand alone in a text. One U+FFFD takes its place and
        // the letters on both sides stay.
        QTest::newRow("lone surrogate") << QByteArray(R"("x\ud800y")") << QString(u'x') + QChar(0xFFFD) + u'y';
    }
    void textForms() {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        // The name is placed after the value under test. It comes out right only if the reader
        // stopped exactly at the end of that value, which is least obvious after an array, an
        // object or an escaped quote.
        const QByteArray row = "{\"rating\":" + value + ",\"name\":\"n\"}";
        auto parsed = parseCatalogPart(CatalogPart::vod, "[" + row + "]");
        QVERIFY(parsed);
        QCOMPARE(itemsOf<VodItem>(parsed->items).at(0).rating, text);
        QCOMPARE(itemsOf<VodItem>(parsed->items).at(0).name, QStringLiteral("n"));  // the row goes on
        // The cut row reads back the same.
        auto cached = parseCatalogCacheFile(CatalogPart::vod, wrapCache(1, parsed->cacheBytes));
        QVERIFY(cached);
        QCOMPARE(itemsOf<VodItem>(cached->items), itemsOf<VodItem>(parsed->items));
    }

    // Bodies that are not one complete JSON array. In several of them whole rows come before the
    // damage, and those rows must not be handed out as a shorter list.
    void notAList_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty body") << QByteArray();
        QTest::newRow("object") << QByteArray("{}");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("blocked") << QByteArray("Blocked");
        QTest::newRow("html") << QByteArray("<html><body>502</body></html>");
        QTest::newRow("truncated") << QByteArray(R"([{"category_id":"1"},{"category_id":)");
        // The cut falls inside "x", which is skipped when reading rows. Skipped members still have
        // to be complete JSON.
        QTest::newRow("truncated in a member not kept") << QByteArray("[{\"category_id\":\"1\",\"x\":{\"a\":[1,");
        QTest::newRow("truncated string") << QByteArray("[{\"category_id\":\"1\",\"category_name\":\"Ki");
        QTest::newRow("truncated after a row") << QByteArray(R"([{"category_id":"1"},)");
        QTest::newRow("trailing garbage") << QByteArray(R"([{"category_id":"1"}] x)");
        QTest::newRow("two documents") << QByteArray("[] []");
        // JSON numbers may not start with a zero, so 01 is a fault in the syntax and the whole
        // body is refused. Compare this with a well-formed number that is too large, which costs
        // just its own value.
        QTest::newRow("broken number") << QByteArray(R"([{"category_id":01}])");
        QTest::newRow("broken atom") << QByteArray(R"([{"category_id":nul}])");
    }
    void notAList() {
        QFETCH(QByteArray, body);
        // Both a category part and a title part are tried, because they keep different members:
        // category_name is kept in the first and skipped in the second.
        QVERIFY(!parseCatalogPart(CatalogPart::liveCats, body));
        QVERIFY(!parseCatalogPart(CatalogPart::vod, body));
    }

    // One bad value in one row (a raw control character in a text, a number
    // beyond any range, a lone surrogate) costs that value at most, never the part.
    void badValuesKeepThePart_data() {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("plot");
        QTest::addColumn<QString>("rating");
        QTest::addColumn<int>("repaired");
        // The tab stays in the item's text although JSON forbids it raw. It counts as one repair,
        // and the cut row has to write it as an escape.
        QTest::newRow("raw tab") << QByteArray("{\"series_id\":2,\"name\":\"B\",\"plot\":\"a\tb\"}") << "a\tb" << "" << 1;
        // Repairs are counted per character, not per text: this plot holds two line feeds and one
        // carriage return, which makes 3.
        QTest::newRow("raw line feeds") << QByteArray("{\"series_id\":2,\"name\":\"B\",\"plot\":\"a\nb\r\n\"}") << "a\nb\r\n" << "" << 3;
        // A double ends near 1.8e308, so 1e400 has no value and the rating stays empty. The plot
        // after it must still be read.
        QTest::newRow("number beyond a double") << QByteArray("{\"series_id\":2,\"name\":\"B\",\"rating\":1e400,\"plot\":\"p\"}") << "p" << "" << 1;
        QTest::newRow("negative beyond a double") << QByteArray("{\"series_id\":2,\"name\":\"B\",\"rating\":-2.5E+999}") << "" << "" << 1;
        // Too small is not an error. 1e-400 is valid JSON and rounds to zero, so the rating is
        // "0.0" and nothing counts as repaired.
        QTest::newRow("tiny number reads as zero") << QByteArray("{\"series_id\":2,\"name\":\"B\",\"rating\":1e-400}") << "" << "0.0" << 0;
        // The backslash is followed by the first of the two bytes of é. The backslash alone is
        // replaced by U+FFFD; taking that byte along with it would split the character and leave
        // invalid UTF-8.
        QTest::newRow("bad escape before a wide character")
            << QByteArray("{\"series_id\":2,\"name\":\"B\",\"plot\":\"x\\\xc3\xa9y\"}") << QString("x") + QChar(0xFFFD) + QString::fromUtf8("\xc3\xa9y") << "" << 1;
        QTest::newRow("lone surrogate") << QByteArray("{\"series_id\":2,\"name\":\"B\",\"plot\":\"x\\ud800y\"}") << QString("x") + QChar(0xFFFD) + "y" << "" << 1;
    }
    void badValuesKeepThePart() {
        QFETCH(QByteArray, row);
        QFETCH(QString, plot);
        QFETCH(QString, rating);
        QFETCH(int, repaired);
        // The damaged row sits between two good ones, so losing the place after a bad value would
        // show in the third row.
        const QByteArray body = "[{\"series_id\":1,\"name\":\"A\"}," + row + ",{\"series_id\":3,\"name\":\"C\"}]";
        auto parsed = parseCatalogPart(CatalogPart::series, body);
        QVERIFY(parsed);
        const auto items = itemsOf<SeriesItem>(parsed->items);
        QCOMPARE(int(items.size()), 3);
        QCOMPARE(items[1].seriesId, QStringLiteral("2"));
        QCOMPARE(items[1].plot, plot);
        QCOMPARE(items[1].rating, rating);
        QCOMPARE(items[2].seriesId, QStringLiteral("3"));
        QCOMPARE(parsed->repaired, repaired);
        // The cut rows are plain JSON again and read back the same.
        QVERIFY(nlohmann::ordered_json::accept(parsed->cacheBytes.toStdString()));
        // The cache reader repairs nothing, so a defect copied unchanged into the cut rows would
        // turn this read into a miss.
        auto cached = parseCatalogCacheFile(CatalogPart::series, wrapCache(1, parsed->cacheBytes));
        QVERIFY(cached);
        QCOMPARE(catalogItemsToJson(cached->items), catalogItemsToJson(parsed->items));
    }

    // A raw tab in one row of a large reply, streamed window by window.
    void badValueInALargeReply() {
        static const QByteArray movies = generateVodStreams(12000, 20, 3);
        QByteArray body = movies;
        // The search starts at the middle of the body, so the damage lies well past the start of
        // the reply.
        const qsizetype at = body.indexOf("\"name\":\"", body.size() / 2);
        QVERIFY(at > 0);
        // The pattern "name":" is 8 characters long, so at + 8 is the first character of the text
        // itself. One position earlier the tab would stand before the opening quote, where JSON
        // allows it as a blank.
        body.insert(at + 8, '\t');
        QByteArray streamed;
        // The cut rows arrive here in pieces. Appending them in the order of the calls must give
        // one complete JSON array, and returning true asks for the next piece.
        const CutRowsSink sink = [&streamed](const char *data, qsizetype size) {
            streamed.append(data, size);
            return true;
        };
        auto parsed = parseCatalogPart(CatalogPart::vod, QByteArray(body.constData(), body.size()), sink);
        auto plain = parseCatalogPart(CatalogPart::vod, movies);
        QVERIFY(parsed && plain);
        QCOMPARE(catalogItemCount(parsed->items), catalogItemCount(plain->items));
        // The count covers the whole reply. One damaged text gives 1, however many windows were
        // read.
        QCOMPARE(parsed->repaired, 1);
        QVERIFY(nlohmann::ordered_json::accept(streamed.toStdString()));
        auto cached = parseCatalogCacheFile(CatalogPart::vod, wrapCache(1, streamed));
        QVERIFY(cached);
        QCOMPARE(catalogItemsToJson(cached->items), catalogItemsToJson(parsed->items));
    }

    // Nesting no real reply has makes the part unreadable, in a reply and in a cache file.
    void deepNestingIsUnreadable() {
        // 100000 open brackets are valid JSON. A reader that called itself once per level with no
        // limit could run out of stack, so the depth has to be refused before that.
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        QVERIFY(!parseCatalogPart(CatalogPart::liveCats, "[{\"category_id\":\"1\",\"x\":" + deep + "}]"));
        // The nesting is now an element of the list itself. Elements that are not objects are
        // normally dropped without harm, but too much depth refuses the part here as well.
        QVERIFY(!parseCatalogPart(CatalogPart::liveCats, "[" + deep + "]"));
        QVERIFY(!parseCatalogCacheFile(CatalogPart::liveCats, wrapCache(1, "[{\"category_id\":\"1\",\"x\":" + deep + "}]")));
        // With "items" in front of "at" the file is not in our own layout, so the depth limit is
        // also checked for the general way of reading.
        QVERIFY(!parseCatalogCacheFile(CatalogPart::liveCats, "{\"items\":[{\"x\":" + deep + "}],\"at\":1}"));
        // A few levels stay fine.
        const QByteArray some = QByteArray(20, '[') + QByteArray(20, ']');
        // Together with the cases above this places the limit somewhere between about 20 and
        // 100000 levels, without fixing its value.
        QVERIFY(parseCatalogPart(CatalogPart::liveCats, "[{\"category_id\":\"1\",\"x\":" + some + "}]"));
    }

    void rowsAndCutForm() {
        auto parsed = parseCatalogPart(CatalogPart::vod, kVodRows);
        QVERIFY(parsed);
        const auto items = itemsOf<VodItem>(parsed->items);
        QCOMPARE(items.size(), std::size_t(3));  // non-object elements dropped, {} kept

        const VodItem &a = items[0];
        // The item's name is trimmed, while the cut row further down still has the blanks.
        // Trimming is done when items are built, so reading from the cache has to do it again.
        QCOMPARE(a.name, QStringLiteral("Matrix (1999) [4K]"));
        QCOMPARE(a.streamId, QStringLiteral("101"));
        QCOMPARE(a.rating, QStringLiteral("7.5"));
        QCOMPARE(a.containerExt, QStringLiteral("mkv"));
        QCOMPARE(a.added, qint64(1600000000));
        QCOMPARE(a.cast, QStringLiteral("Keanu"));
        QCOMPARE(a.director, QStringLiteral("Wachowski"));
        // The row has "0" under tmdb and " 603 " under tmdb_id. The zero is passed over and the
        // blanks go.
        QCOMPARE(a.tmdbId, QStringLiteral("603"));
        // The member year says "1899", which is out of range, so 1999 comes from release_date.
        QCOMPARE(a.year, 1999);
        QCOMPARE(a.matchKey(), QStringLiteral("matrix"));

        const VodItem &b = items[1];
        QCOMPARE(b.name, QString::fromUtf8("Café \"Noir\" 2011"));
        QCOMPARE(b.added, qint64(0));  // 1500000000.0 is not written as an integer
        QCOMPARE(b.rating, QStringLiteral("8"));
        // The category is an array here, which has no text form. The cut row still carries it as
        // [1,2].
        QCOMPARE(b.categoryId, QString());
        QCOMPARE(b.tmdbId, QString());
        // A fractional year, 2019.7, loses its fraction. It also wins over the 2011 in the name,
        // which counts only when no member gives a year.
        QCOMPARE(b.year, 2019);
        QCOMPARE(b.matchKey(), QStringLiteral("cafe noir"));

        // The empty object becomes an item equal to a default one, not a missing row.
        QCOMPARE(items[2], VodItem());

        // Kept members in the fixed order, null and empty texts left out,
        // values as the provider wrote them, no blanks; then the match key.
        const QByteArray expected =
            R"([{"stream_id":101,"num":1,"name":"  Matrix (1999) [4K] ","stream_icon":"http://i/1.jpg",)"
            R"("category_id":"5","rating":7.5,"container_extension":"mkv","added":"1600000000",)"
            R"("actors":"Keanu","directors":"Wachowski","tmdb":"0","tmdb_id":" 603 ","year":"1899",)"
            R"("release_date":"1999-03-31","match_key":"matrix"},)"
            "{\"stream_id\":\"102\",\"name\":\"Caf\\u00e9 \\u0022Noir\\u0022 2011\",\"category_id\":[1,2],\"rating\":8,"
            R"("added":1.5e9,"tmdb":-5,"year":2019.7,"match_key":"cafe noir"},{}])";
        QCOMPARE(parsed->cacheBytes, expected);

        auto cached = parseCatalogCacheFile(CatalogPart::vod, wrapCache(1700000000123, parsed->cacheBytes));
        QVERIFY(cached);
        QCOMPARE(cached->at, qint64(1700000000123));
        QCOMPARE(itemsOf<VodItem>(cached->items), items);
    }

    void byteOrderMarkSkipped() {
        // A byte order mark and a blank both stand before the bracket. Some servers send the mark
        // although JSON has no place for it.
        auto parsed = parseCatalogPart(CatalogPart::liveCats, "\xEF\xBB\xBF [{\"category_id\":\"1\"}]");
        QVERIFY(parsed);
        QCOMPARE(catalogItemCount(parsed->items), 1);
    }

    void generatedCatalog() {
        const GeneratedCatalog generated = generateCatalog(CatalogSizes::small());
        for (CatalogPart part : kCatalogParts) {
            const QByteArray body = generated.part(catalogPartName(part));
            auto parsed = parseCatalogPart(part, body);
            QVERIFY2(parsed, catalogPartLatin1(part));
            // The expected rows come from the same body by a separate route, so an error in the
            // parser's choice or order of members is not repeated in the expectation.
            const auto expected = slimmed(part, body);
            QCOMPARE(catalogItemCount(parsed->items), qsizetype(expected.size()));
            QVERIFY2(nlohmann::ordered_json::parse(parsed->cacheBytes.toStdString()) == expected,
                     catalogPartLatin1(part));
            // The cache file reads back the same items.
            auto cached = parseCatalogCacheFile(part, wrapCache(7, parsed->cacheBytes));
            QVERIFY(cached);
            QCOMPARE(catalogItemsToJson(cached->items), catalogItemsToJson(parsed->items));
            // So does a list written from items.
            auto rewritten = parseCatalogPart(part, catalogItemsToJson(parsed->items));
            QVERIFY(rewritten);
            QCOMPARE(catalogItemsToJson(rewritten->items), catalogItemsToJson(parsed->items));
        }
        const auto movies = itemsOf<VodItem>(parseCatalogPart(CatalogPart::vod, generated.vod)->items);
        // Guards against a hollow pass: without at least one year in the generated movies, the
        // comparisons above would say nothing about years.
        QVERIFY(std::any_of(movies.begin(), movies.end(), [](const VodItem &v) { return v.year > 0; }));
    }

    // Replies of several megabytes are read in pieces: the result must not
    // depend on where the pieces fall, nor on whether the body is shared.
    void largeReplies_data() {
        QTest::addColumn<QByteArray>("tail");  // replaces the closing bracket
        QTest::addColumn<bool>("valid");
        QTest::newRow("whole") << QByteArray("]") << true;
        QTest::newRow("blanks after") << QByteArray("] \n") << true;
        // The text holds brackets, a comma, an escaped quote and a brace, which look like the
        // borders of rows. They must not end the row or the list.
        QTest::newRow("text in a row") << QByteArray(",{\"name\":\"a],[\\\"b{\",\"stream_id\":1}]") << true;
        QTest::newRow("trailing comma") << QByteArray(",]") << false;
        QTest::newRow("empty element") << QByteArray(",,{}]") << false;
        QTest::newRow("never closed") << QByteArray("") << false;
        QTest::newRow("unbalanced") << QByteArray("}") << false;
        QTest::newRow("garbage after") << QByteArray("] x") << false;
        QTest::newRow("second array") << QByteArray("],[]") << false;
        // The closing bracket belongs to the text that was never ended, so the list is still open
        // at the end of the body.
        QTest::newRow("open string") << QByteArray(",{\"name\":\"abc]") << false;
    }
    void largeReplies() {
        QFETCH(QByteArray, tail);
        QFETCH(bool, valid);
        static const QByteArray movies = generateVodStreams(12000, 20, 3);
        // Checks the two assumptions of this test: the body is larger than 3 MiB, and its last
        // byte is the closing bracket that chopped(1) removes before the tail is added.
        QVERIFY(movies.size() > 3 * 1024 * 1024 && movies.endsWith(']'));
        const QByteArray body = movies.chopped(1) + tail;

        QByteArray streamed;
        const CutRowsSink sink = [&streamed](const char *data, qsizetype size) {
            streamed.append(data, size);
            return true;
        };
        QByteArray owned(body.constData(), body.size());  // not shared: read and given back
        // The same body is parsed twice, once handed over by its sole owner with a sink, and once
        // shared with no sink. The results have to agree in validity, items and cut bytes.
        auto parsed = parseCatalogPart(CatalogPart::vod, std::move(owned), sink);
        auto shared = parseCatalogPart(CatalogPart::vod, body);
        QCOMPARE(bool(parsed), valid);
        QCOMPARE(bool(shared), valid);
        // nlohmann judges the same body, which checks the table of tails itself and not just the
        // parser.
        QCOMPARE(nlohmann::ordered_json::accept(body.toStdString()), valid);
        // For a refused body nothing is expected of what the sink received before the fault was
        // found.
        if (!valid) return;

        // The cut rows go to one place. When the sink takes them all, cutWritten is set and
        // cacheBytes stays empty; with no sink, cacheBytes holds them.
        QVERIFY(parsed->cutWritten && parsed->cacheBytes.isEmpty());
        QCOMPARE(streamed, shared->cacheBytes);
        QVERIFY(nlohmann::ordered_json::parse(streamed.toStdString()) == slimmed(CatalogPart::vod, body));
        QCOMPARE(catalogItemsToJson(parsed->items), catalogItemsToJson(shared->items));
        // The cache file reads back the same, in our layout and in any other.
        auto cached = parseCatalogCacheFile(CatalogPart::vod, wrapCache(1700000000000, streamed));
        QVERIFY(cached);
        QCOMPARE(cached->at, 1700000000000);
        QCOMPARE(catalogItemsToJson(cached->items), catalogItemsToJson(parsed->items));
        auto reordered = parseCatalogCacheFile(CatalogPart::vod, "{\"items\":" + streamed + ",\"at\":5}");
        QVERIFY(reordered);
        QCOMPARE(reordered->at, 5);
        QCOMPARE(catalogItemsToJson(reordered->items), catalogItemsToJson(parsed->items));
        // The closing bracket is replaced by ",]", so the fault sits at the very end of a large
        // file and still makes the whole file a miss.
        QVERIFY(!parseCatalogCacheFile(CatalogPart::vod, "{\"at\":5,\"items\":" + streamed.chopped(1) + ",]}"));
        QVERIFY(!parseCatalogCacheFile(CatalogPart::vod, "{\"at\":5.5,\"items\":" + streamed + "}"));
    }

    // The texts of a list's rows share their storage; each must still read
    // as its own text and change without touching any other, also once the
    // list is gone.
    void rowTextsStandAlone() {
        std::string body = "[";
        const std::string longPlot(700, 'p');
        const int rows = 3000;
        for (int i = 0; i < rows; ++i) {
            nlohmann::ordered_json row;
            row["series_id"] = i;
            const std::string n = std::to_string(i);
            // Names repeat in a cycle of three: one wrapped in ordinary and wide blanks, including
            // a no-break space, one of blanks alone, and a plain one. The first must be trimmed at
            // both ends and the second must come out empty.
            row["name"] = i % 3 == 0 ? "\xC2\xA0 Sé" + n + " \xE2\x80\x83" : i % 3 == 1 ? "   " : "Show " + n;
            // Six rows (0, 500, up to 2500) have a text of more than 700 characters among
            // thousands of short ones, so the shared storage has to take very different sizes.
            row["plot"] = i % 500 == 0 ? longPlot + n : "\xEF\xBB\xBFplot " + n;
            // The pictogram takes four bytes in UTF-8 and two units in UTF-16. Places worked out
            // from byte counts would shift the texts that follow it.
            row["cast"] = "Ana \xF0\x9F\x8E\xAC " + n;
            row["tmdb"] = std::to_string(100000 + i);
            if (i) body += ',';
            body += row.dump();
        }
        body += "]";
        auto parsed = parseCatalogPart(CatalogPart::series, QByteArray::fromStdString(body));
        QVERIFY(parsed);
        // This copy of the pointer is a second owner of the list. Both it and the parse result
        // have to be reset below before the rows are really gone.
        auto list = std::get<SeriesList>(parsed->items);
        QCOMPARE(int(list->size()), rows);
        const auto u = [](const std::string &t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); };
        const auto expectedName = [&](int i) {
            const QString n = QString::number(i);
            return i % 3 == 0 ? QString::fromUtf8("Sé") + n : i % 3 == 1 ? QString() : "Show " + n;
        };
        for (int i = 0; i < rows; ++i) {
            const SeriesItem &s = list->at(std::size_t(i));
            const std::string n = std::to_string(i);
            QCOMPARE(s.seriesId, QString::number(i));
            QCOMPARE(s.name, expectedName(i));
            QCOMPARE(s.plot, i % 500 == 0 ? u(longPlot + n) : u("\xEF\xBB\xBFplot " + n));
            QCOMPARE(s.cast, u("Ana \xF0\x9F\x8E\xAC " + n));
            QCOMPARE(s.tmdbId, QString::number(100000 + i));
            // utf16() promises a zero after the last character. With texts lying next to each
            // other in shared storage, each one needs its own zero and must not run into its
            // neighbour.
            QVERIFY(s.plot.utf16()[s.plot.size()] == 0);
        }

        // Changed while the list lives: the others keep their texts.
        QString grown = list->at(5).cast;
        // Appending to a copy must move it to storage of its own. Growing in place could write
        // over the text that lies behind it in the shared block.
        grown.append(u"!");
        QString rewritten = list->at(6).seriesId;
        rewritten[0] = u'x';
        QCOMPARE(list->at(5).cast, u("Ana \xF0\x9F\x8E\xAC 5"));
        QCOMPARE(list->at(6).seriesId, QStringLiteral("6"));
        QCOMPARE(list->at(7).seriesId, QStringLiteral("7"));

        // Kept after the list is gone, then changed in place.
        std::vector<QString> kept;
        // Takes every seventh id, so the kept texts lie far apart in the storage. Element k is the
        // id 100000 + 7k, for example 100007 for k = 1.
        for (int i = 0; i < rows; i += 7) kept.push_back(list->at(std::size_t(i)).tmdbId);
        QString name = list->at(9).name;
        list.reset();
        parsed.reset();
        // The list has been released by now. The texts must still hold their characters, and
        // growing them must not reach into storage that went with the list.
        for (QString &t : kept) t.append(QStringLiteral("-more-text"));
        // Row 9 divides by three, so the name is "Sé9" and the cut leaves "Sé". squeeze() asks for
        // the spare room to be given up, and the append then needs new room.
        name.truncate(2);
        name.squeeze();
        name += u"!";
        for (std::size_t k = 0; k < kept.size(); ++k)
            QCOMPARE(kept[k], QString::number(100000 + int(k) * 7) + QStringLiteral("-more-text"));
        QCOMPARE(name, QStringLiteral("Sé!"));
        QCOMPARE(grown, u("Ana \xF0\x9F\x8E\xAC 5!"));
        QCOMPARE(rewritten, QStringLiteral("x"));

        // A first text longer than the first block of storage.
        for (int length : {255, 256, 300, 512, 513}) {
            const QString text(length, u'n');
            QCOMPARE(show("{\"name\":\"" + text.toUtf8() + "\"}").name, text);
        }
    }

    // A large list is cut into windows at guessed places; a guess inside a
    // text or a nested value must never change what is read.
    void cutsInsideTextsAndNesting_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        // Many of each, so that most guesses fall on them.
        QTest::newRow("texts") << QByteArray("\"name\":\"") << "\"name\":\"" + QByteArray("},{").repeated(60);
        // The rows begin with "num", so a nested array of 61 empty objects is put in front of it.
        // The borders between those objects look like borders between rows but lie one level
        // deeper.
        QTest::newRow("nested objects") << QByteArray("{\"num\"")
                                        << "{\"x\":[" + QByteArray("{},").repeated(60) + "{}],\"num\"";
        QTest::newRow("nested, in a kept member")
            << QByteArray("\"rating\":") << "\"rating\":[" + QByteArray("{\"a\":1},").repeated(20) + "{}],\"x\":";
    }
    void cutsInsideTextsAndNesting() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        static const QByteArray movies = generateVodStreams(12000, 20, 3);
        QByteArray body = movies;
        body.replace(from, to);
        // Makes sure that the replacement took place. If the pattern no longer occurred in the
        // generated rows, the body would keep its size and the test would check nothing.
        QVERIFY(body.size() > movies.size() + 12000);
        QByteArray streamed;
        const CutRowsSink sink = [&streamed](const char *data, qsizetype size) {
            streamed.append(data, size);
            return true;
        };
        auto parsed = parseCatalogPart(CatalogPart::vod, QByteArray(body.constData(), body.size()), sink);
        QVERIFY(parsed);
        // A false border taken for a real one would change the number of rows, so it must still be
        // exactly 12000.
        QCOMPARE(catalogItemCount(parsed->items), qsizetype(12000));
        QVERIFY(nlohmann::ordered_json::parse(streamed.toStdString()) == slimmed(CatalogPart::vod, body));
        auto cached = parseCatalogCacheFile(CatalogPart::vod, wrapCache(1, streamed));
        QVERIFY(cached);
        QCOMPARE(catalogItemsToJson(cached->items), catalogItemsToJson(parsed->items));
        // One window that is not whole elements after all, in a file: a miss.
        QVERIFY(!parseCatalogCacheFile(CatalogPart::vod, wrapCache(1, streamed.chopped(1) + ",}]")));
        // A member after the rows makes no single array of what follows our
        // head: the file is still read whole, as in any other layout.
        const QByteArray more = "\"at\":1,\"items\":" + streamed + ",\"x\":[{},{}]}";
        const auto own = parseCatalogCacheFile(CatalogPart::vod, "{" + more);
        const auto other = parseCatalogCacheFile(CatalogPart::vod, "{ " + more);
        QVERIFY(own && other);
        QCOMPARE(catalogItemsToJson(own->items), catalogItemsToJson(parsed->items));
        QCOMPARE(catalogItemsToJson(other->items), catalogItemsToJson(parsed->items));
    }

    // A sink that fails is not called again; the items are still in hand.
    void failingSink() {
        const GeneratedCatalog generated = generateCatalog(CatalogSizes::small());
        int calls = 0;
        const CutRowsSink sink = [&calls](const char *, qsizetype) {
            ++calls;
            return false;
        };
        auto parsed = parseCatalogPart(CatalogPart::vod, generated.vod, sink);
        QVERIFY(parsed);
        // cutWritten stays false, which tells the caller that what the sink holds is not a
        // complete set of rows.
        QVERIFY(!parsed->cutWritten);
        QCOMPARE(calls, 1);
        QCOMPARE(catalogItemCount(parsed->items), 800);
    }

    // These builders take a single object without a list around it. A list, two objects in a row
    // or broken text gives a default item and no error, so callers cannot tell such input from {}.
    void oneRowBuilders() {
        QCOMPARE(VodItem::fromJson(R"({"name":" A ","stream_id":3})").name, QStringLiteral("A"));
        QCOMPARE(LiveStream::fromXtream(R"({"name":" A "})").name, QStringLiteral(" A "));
        QCOMPARE(SeriesItem::fromJson(R"({"series_id":"9"})").seriesId, QStringLiteral("9"));
        QCOMPARE(Category::fromJson(R"({"category_id":5})").id, QStringLiteral("5"));
        QCOMPARE(VodItem::fromJson("[1]"), VodItem());
        QCOMPARE(VodItem::fromJson(R"({"name":"A"},{"name":"B"})"), VodItem());
        QCOMPARE(Category::fromJson("not json"), Category());
    }

    void memberNames() {
        QCOMPARE(movie(R"({"name":"First","name":"Second"})").name, QStringLiteral("Second"));  // last wins
        QCOMPARE(movie("{\"n\\u0061me\":\"Escaped\"}").name, QStringLiteral("Escaped"));
        // Names must match exactly. Another case or a blank at the end makes a different, ignored
        // member.
        QCOMPARE(movie(R"({"Name":"Case","name ":"Blank"})").name, QString());
    }

    void invalidUtf8Replaced() {
        // The literal is split after \xff because d is a hex digit and would otherwise be read as
        // part of the escape.
        QByteArray body = "[{\"category_id\":\"7\",\"category_name\":\" Ki\xff" "ds \"}]";
        auto parsed = parseCatalogPart(CatalogPart::vodCats, body);
        QVERIFY(parsed);
        const auto cats = itemsOf<Category>(parsed->items);
        QCOMPARE(cats.size(), std::size_t(1));
        QCOMPARE(cats[0].id, QStringLiteral("7"));
        // The invalid byte becomes one U+FFFD and the blanks around the name go. A reply is mended
        // this way, while the same kind of byte in a cache file makes the file a miss.
        QCOMPARE(cats[0].name, QStringLiteral("Ki") + QChar(0xFFFD) + QStringLiteral("ds"));
        // Decoding replaces invalid bytes, so a round trip that changes nothing shows that the
        // bytes were valid.
        QVERIFY(QString::fromUtf8(parsed->cacheBytes).toUtf8() == parsed->cacheBytes);  // valid UTF-8 now
    }

    void cacheFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("ok");
        // The 3 among the items is skipped as in a reply. It is valid JSON, so it does not count
        // as damage.
        QTest::newRow("complete") << QByteArray(R"({"at":5,"items":[{"category_id":"1"},3]})") << true;
        QTest::newRow("members in any order") << QByteArray(R"({"items":[],"at":5})") << true;
        QTest::newRow("at missing") << QByteArray(R"({"items":[]})") << false;
        // The time must be written as an integer. 5.0 and "5" are refused even though their value
        // is clear.
        QTest::newRow("at a fraction") << QByteArray(R"({"at":5.0,"items":[]})") << false;
        QTest::newRow("at as text") << QByteArray(R"({"at":"5","items":[]})") << false;
        QTest::newRow("items an object") << QByteArray(R"({"at":5,"items":{}})") << false;
        QTest::newRow("items missing") << QByteArray(R"({"at":5})") << false;
        QTest::newRow("bare array") << QByteArray("[]") << false;
        QTest::newRow("truncated") << QByteArray(R"({"at":5,"items":[{"category_id":"1"})") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("invalid UTF-8 is damage") << QByteArray("{\"at\":5,\"items\":[{\"category_name\":\"\xff\"}]}") << false;
    }
    void cacheFile() {
        QFETCH(QByteArray, file);
        QFETCH(bool, ok);
        const auto cached = parseCatalogCacheFile(CatalogPart::liveCats, file);
        QCOMPARE(bool(cached), ok);
        if (ok) QCOMPARE(cached->at, qint64(5));
    }

    // The cache is our own output: it holds only valid JSON, and a file reads
    // the same in our layout and in any other (here one more blank after the
    // brace). Nothing is mended on the way: a damaged row makes a miss.
    void cacheReadsOnlyValidJson_data() {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << QByteArray(R"({"category_id":"1","category_name":"Kids"})") << true;
        QTest::newRow("escaped key") << QByteArray(R"({"category\u005fid":"1"})") << true;
        QTest::newRow("escapes in a value") << QByteArray(R"({"category_name":"a\tb\u00e9\ud83d\ude00"})") << true;
        QTest::newRow("raw tab in a value") << QByteArray("{\"category_name\":\"a\tb\"}") << false;
        // The damage sits in a member that is not kept. The cache reader has to check it all the
        // same, where a reply would merely be repaired.
        QTest::newRow("raw line feed in a member not kept") << QByteArray("{\"x\":\"a\nb\",\"category_id\":\"1\"}") << false;
        QTest::newRow("raw control character in a key") << QByteArray("{\"category\x01id\":\"1\"}") << false;
        QTest::newRow("lone surrogate escape in a key") << QByteArray(R"({"\ud800":"1","category_id":"1"})") << false;
        // Without the bad escape this would be the kept name category_id. The key must not be
        // shortened or patched until it matches.
        QTest::newRow("lone low surrogate escape in a kept key") << QByteArray(R"({"category_id\udc00":"1"})") << false;
        QTest::newRow("bad escape in a key") << QByteArray(R"({"a\qb":"1"})") << false;
        QTest::newRow("trailing comma in a row") << QByteArray(R"({"category_id":"1",})") << false;
        QTest::newRow("bare word") << QByteArray(R"({"category_id":one})") << false;
    }
    void cacheReadsOnlyValidJson() {
        QFETCH(QByteArray, row);
        QFETCH(bool, ok);
        const QByteArray items = "[{\"category_id\":\"0\"}," + row + "]";
        const auto own = parseCatalogCacheFile(CatalogPart::liveCats, wrapCache(5, items));
        // The blank after the brace is the sole difference from wrapCache. It takes the file off
        // the fast layout, and both routes must reach the same verdict.
        const auto other = parseCatalogCacheFile(CatalogPart::liveCats, "{ \"at\":5,\"items\":" + items + "}");
        QCOMPARE(bool(own), ok);
        QCOMPARE(bool(other), ok);
        if (ok) QCOMPARE(catalogItemsToJson(own->items), catalogItemsToJson(other->items));

        // The same row in the middle of a file read in several windows.
        static const QByteArray movies = generateVodStreams(12000, 20, 3);
        const auto cut = parseCatalogPart(CatalogPart::vod, movies)->cacheBytes;
        const qsizetype mid = cut.indexOf(",{", cut.size() / 2);
        QVERIFY(mid > 0);
        // left(mid + 1) ends with the comma at mid and mid(mid) starts with that same comma. The
        // new row thus gets a comma on each side: {a},{b} turns into {a},row,{b}.
        const QByteArray large = cut.left(mid + 1) + row + cut.mid(mid);
        const auto ownLarge = parseCatalogCacheFile(CatalogPart::vod, wrapCache(5, large));
        const auto otherLarge = parseCatalogCacheFile(CatalogPart::vod, "{ \"at\":5,\"items\":" + large + "}");
        QCOMPARE(bool(ownLarge), ok);
        // The rows are now read as movies, so category_name is not a kept member here. Validity
        // must not depend on which members a part keeps.
        QCOMPARE(bool(otherLarge), ok);
        if (ok) QCOMPARE(catalogItemsToJson(ownLarge->items), catalogItemsToJson(otherLarge->items));
    }

    void itemsToJsonRoundTrip() {
        LiveStream l;
        l.streamId = "9";
        // Quotes and a tab have to be escaped on writing, and the outer blanks have to survive,
        // because live names are not trimmed.
        l.name = QString::fromUtf8(" Canal \"Um\"\t ");
        l.archive = true;
        l.archiveDays = -2;
        SeriesItem s;
        s.seriesId = "4";
        s.name = "Show (2011)";
        s.year = 2011;
        s.backdropPath = "http://b/1.jpg";
        s.lastModified = 1700000000;
        s.plot = QString::fromUtf8("Línea\nDos");
        // A movie with no year in any form, paired with one whose year is both set and found in
        // its name. Both must come back unchanged.
        VodItem noYear;
        noYear.name = "Plain";
        VodItem ownYear;
        ownYear.name = "Old Film 1960";
        ownYear.year = 1960;
        const CatalogItems lists[] = {
            LiveList(std::make_shared<const std::vector<LiveStream>>(std::vector<LiveStream>{l, LiveStream()})),
            SeriesList(std::make_shared<const std::vector<SeriesItem>>(std::vector<SeriesItem>{s})),
            VodList(std::make_shared<const std::vector<VodItem>>(std::vector<VodItem>{noYear, ownYear})),
            CategoryList(std::make_shared<const std::vector<Category>>(std::vector<Category>{{"1", "Kids"}}))};
        // Runs parallel to the lists above: entry i must name the part that holds items of type i,
        // otherwise the rows are read as another type.
        const CatalogPart parts[] = {CatalogPart::live, CatalogPart::series, CatalogPart::vod, CatalogPart::seriesCats};
        for (int i = 0; i < 4; ++i) {
            auto back = parseCatalogPart(parts[i], catalogItemsToJson(lists[i]));
            QVERIFY(back);
            QCOMPARE(catalogItemCount(back->items), catalogItemCount(lists[i]));
            QCOMPARE(catalogItemsToJson(back->items), catalogItemsToJson(lists[i]));
        }
        auto live = parseCatalogPart(CatalogPart::live, catalogItemsToJson(lists[0]));
        // Comparing the written texts alone would miss a member that the writer leaves out both
        // times. This compares the item itself.
        QCOMPARE(itemsOf<LiveStream>(live->items).at(0), l);
    }

    void matchKeyCached() {
        VodItem v;
        v.name = "[PT] Dune (2021) 4K";
        const QString &k = v.matchKey();
        QCOMPARE(k, QStringLiteral("dune"));
        QCOMPARE(&v.matchKey(), &k);  // computed once, kept
        const VodItem copy = v;
        QCOMPARE(copy.matchKey(), QStringLiteral("dune"));
        SeriesItem s;
        s.name = QString::fromUtf8("Сериал");
        // An empty key is a valid result, here for a name wholly in Cyrillic. Asking again must
        // give the same answer.
        QCOMPARE(s.matchKey(), QString());
        QVERIFY(s.matchKey().isEmpty());
    }

    // The cache keeps each title's match key, so an open from the cache reads
    // it instead of computing it again; a provider's reply cannot set it, and
    // a cache row without one (an older file) still gets the right key.
    void matchKeysTravelWithTheCache_data() {
        // The part goes through the table as an int and is cast back in the test.
        QTest::addColumn<int>("part");
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("cached");
        QTest::addColumn<QString>("replied");
        const int vod = int(CatalogPart::vod), series = int(CatalogPart::series);
        // The raw string needs its own delimiter because the title ends in )" which would close a
        // plain one. "kept" differs from the real key "dune" on purpose, so the result shows
        // whether the key was read or computed.
        QTest::newRow("movie key read back") << vod << QByteArray(R"x({"name":"Dune (2021)","match_key":"kept"})x")
                                             << "kept" << "dune";
        QTest::newRow("series key read back") << series << QByteArray(R"({"name":"Dark","match_key":"kept"})")
                                              << "kept" << "dark";
        // With no stored key, both the cache and the reply compute it, and the tag in brackets and
        // the 4K are left out of it.
        QTest::newRow("row of an older cache") << vod << QByteArray(R"({"name":"[PT] Dune 4K"})") << "dune" << "dune";
        QTest::newRow("no name") << series << QByteArray(R"({"series_id":1})") << "" << "";
    }
    void matchKeysTravelWithTheCache() {
        QFETCH(int, part);
        QFETCH(QByteArray, row);
        QFETCH(QString, cached);
        QFETCH(QString, replied);
        const auto which = CatalogPart(part);
        // The key must be returned by value, as the lambda does. matchKey() gives a reference into
        // an item of a temporary copy, which is gone after the return.
        const auto keyOf = [&](const CatalogItems &items) {
            return which == CatalogPart::vod ? itemsOf<VodItem>(items).at(0).matchKey()
                                             : itemsOf<SeriesItem>(items).at(0).matchKey();
        };
        const QByteArray items = "[" + row + "]";
        const auto own = parseCatalogCacheFile(which, wrapCache(1, items));
        const auto other = parseCatalogCacheFile(which, "{ \"at\":1,\"items\":" + items + "}");
        const auto reply = parseCatalogPart(which, items);
        QVERIFY(own && other && reply);
        QCOMPARE(keyOf(own->items), cached);
        QCOMPARE(keyOf(other->items), cached);
        QCOMPARE(keyOf(reply->items), replied);
        // The reply's cut rows carry the key it computed.
        QCOMPARE(keyOf(parseCatalogCacheFile(which, wrapCache(1, reply->cacheBytes))->items), replied);
    }

    // Items made by hand compute their key on first use, once, even when
    // several threads ask at the same time.
    void handMadeKeysOnManyThreads() {
        std::vector<VodItem> items(3000);
        // Name 7 is "[PT] Film N7 (2001) 4K" and its key is "film n7". No key may be asked for
        // before the threads start, or the first computation would not happen under contention.
        for (std::size_t i = 0; i < items.size(); ++i) items[i].name = QStringLiteral("[PT] Film N%1 (2001) 4K").arg(i);
        std::atomic<int> wrong{0};
        std::vector<std::thread> readers;
        // All six threads walk the items from the start, so they tend to meet at the same item
        // while its key is still missing. They only count mismatches in an atomic, and the
        // comparison is left to the test's own thread.
        for (int t = 0; t < 6; ++t) {
            readers.emplace_back([&] {
                for (std::size_t i = 0; i < items.size(); ++i)
                    if (items[i].matchKey() != QStringLiteral("film n%1").arg(i)) ++wrong;
            });
        }
        // The threads use items and wrong by reference, so they must have ended before the count
        // is read and before the two go out of scope.
        for (std::thread &t : readers) t.join();
        QCOMPARE(wrong.load(), 0);
    }

    void catalogParts() {
        Catalog c;
        QSignalSpy spy(&c, &Catalog::changed);
        for (CatalogPart p : kCatalogParts) QCOMPARE(catalogItemCount(c.get(p)), 0);
        QVERIFY(c.pending().isEmpty() && c.failed().isEmpty() && !c.savedAt());

        // Keeps the first list alive. Pointers are compared below, and a freed list could lend its
        // address to the new one.
        const LiveList before = c.live();
        auto live = parseCatalogPart(CatalogPart::live, R"([{"stream_id":1},{"stream_id":2}])");
        c.set(u"live", live->items);
        QVERIFY(c.live() != before);
        QCOMPARE(c.live()->size(), std::size_t(2));

        const VodList vod = c.vod();
        // Three calls that must leave the catalog as it was: an unknown name, a list of another
        // item type and a null list. The pointer comparison below shows that the movie list was
        // not even replaced by an equal one.
        c.set(u"movies", live->items);    // unknown part
        c.set(u"vod", live->items);       // wrong item type
        c.set(u"vod", VodList());         // no list
        QCOMPARE(c.vod(), vod);

        c.set(u"series_cats", Catalog::build(u"series_cats", R"([{"category_id":"3","category_name":" Drama "}])"));
        QCOMPARE(c.seriesCats()->at(0), (Category{"3", "Drama"}));
        QCOMPARE(c.liveCats()->size(), std::size_t(0));
        QCOMPARE(spy.count(), 0);  // setting never notifies

        c.addPending("vod");
        c.addPending("series");
        // Pending and failed are kept apart: series is in both for a moment, and taking it off the
        // pending ones leaves the failure in place.
        c.addFailed("series");
        c.removePending("series");
        QCOMPARE(c.pendingNames(), QStringList{"vod"});
        QCOMPARE(c.failedNames(), QStringList{"series"});
        c.notifyChanged();
        QCOMPARE(spy.count(), 1);
    }

    void buildByName() {
        // One row with the ids of all types, so the same bytes can be built as any part and the
        // name alone decides the type.
        const QByteArray rows = R"([{"category_id":"1","stream_id":"2","series_id":"3","name":"N"}])";
        QVERIFY(std::holds_alternative<LiveList>(Catalog::build(u"live", rows)));
        QVERIFY(std::holds_alternative<VodList>(Catalog::build(u"vod", rows)));
        QVERIFY(std::holds_alternative<SeriesList>(Catalog::build(u"series", rows)));
        // An unknown name is built as a category list, whereas Catalog::set ignores a name it does
        // not know.
        const auto other = Catalog::build(u"anything", rows);
        QCOMPARE(itemsOf<Category>(other).at(0).id, QStringLiteral("1"));
        // A body that cannot be read becomes a list with no rows. The failure is not visible here,
        // unlike with parseCatalogPart.
        QCOMPARE(catalogItemCount(Catalog::build(u"vod", "{}")), 0);
    }

    void partNames() {
        QStringList names;
        for (CatalogPart p : kCatalogParts) {
            names << catalogPartName(p);
            // Each name must lead back to its own part. The lookup respects case, so "Live" finds
            // nothing.
            QCOMPARE(catalogPartFromName(catalogPartName(p)), p);
        }
        // Fixes the order of kCatalogParts as well as the names, with the category lists ahead of
        // movies and series.
        QCOMPARE(names, (QStringList{"live", "live_cats", "vod_cats", "series_cats", "vod", "series"}));
        QCOMPARE(catalogPartAction(CatalogPart::series), QStringLiteral("get_series"));
        QVERIFY(!catalogPartFromName(u"Live"));
        QVERIFY(catalogPartRequired(CatalogPart::seriesCats) && !catalogPartRequired(CatalogPart::vod));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// after the class because Q_OBJECT is used in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCatalog)
#include "test_catalog.moc"
