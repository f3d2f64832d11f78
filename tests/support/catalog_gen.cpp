/*
 * Builds made-up provider replies as JSON text, drawing names and numbers from a seeded generator
 * so that equal arguments give equal bytes. Every generator function seeds its own Rng, so they
 * can be called alone and in any order. Inside one of them the order of draws is part of the
 * result: adding, removing or moving a draw changes what follows. Rows go straight into a Writer,
 * which decides on commas from the last byte written. Category ids tie the parts together: rows
 * pick from 1 to the category count, so lists and categories need the same count, which
 * generateCatalog sees to.
 */
#include "support/catalog_gen.h"

#include <QDateTime>
#include <QTimeZone>

#include <array>
#include <string_view>

namespace {
// splitmix64: small, fast and the same everywhere.
struct Rng {
    std::uint64_t state;
    // The multiplication spreads neighbouring seeds far apart, and the addition gives seed 0 a
    // non-zero start. The arithmetic is unsigned, so overflow wraps in a defined way.
    explicit Rng(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}
    // The state only moves on by a fixed step; the shifts and multiplications work on a copy. The
    // n-th value therefore depends on the seed and n alone, and one extra call shifts all later
    // values by one place.
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. With n zero or negative it returns 0 without drawing, so the state stays
    // where it was.
    int below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); }
    // chance(30) holds for the draws 0 to 29 out of 0 to 99. A number is used up whatever the
    // answer, even for 0 and 100 percent.
    bool chance(int percent) { return below(100) < percent; }
    template <typename A>
    std::string_view pick(const A &arr) {
        // Needs a non-empty array: for size 0, below returns 0 and the index would be past the
        // end.
        return arr[below(int(arr.size()))];
    }
};

// These tables are part of the generated bytes. A pick is a remainder by the table's size, so
// adding, removing or reordering entries changes the output for the same seed. The sizes are
// written out: removing a name without lowering the number leaves an empty entry at the end, which
// pick can return.
constexpr std::array<std::string_view, 10> kCountry = {"BR", "PT", "US", "UK", "ES", "FR", "DE", "IT", "MX", "AR"};
constexpr std::array<std::string_view, 64> kChannels = {
    "Globo", "SBT", "Record", "Band", "RedeTV!", "TV Cultura", "ESPN", "ESPN 2", "Fox Sports", "SporTV",
    "SporTV 2", "Premiere Clubes", "Telecine Action", "Telecine Pipoca", "HBO", "HBO 2", "HBO Family",
    "Cinemax", "Discovery", "Nat Geo", "Animal Planet", "História", "Canal Brasil", "Multishow", "GNT",
    "Viva", "Gloob", "Cartoon Network", "Nickelodeon", "Disney Channel", "CNN Brasil", "GloboNews",
    "BandNews", "Jovem Pan News", "TV Câmara", "TV Senado", "Música Box", "MTV", "Canal Off", "Arte 1",
    "Curta!", "Séries Plus", "Sony", "Warner", "TNT", "TNT Séries", "Space", "AXN", "Universal TV",
    "Studio Universal", "Paramount", "Comedy Central", "A&E", "Lifetime", "Food Network", "TLC",
    "Combate", "DAZN", "Eleven Sports", "beIN Sports", "RTP 1", "SIC Notícias", "Antena 3", "Telemundo"};
constexpr std::array<std::string_view, 8> kRegion = {"SP", "RJ", "MG", "RS", "BA", "PE", "Nordeste", "Sul"};
// generateLiveStreams walks this list in order from a random start, so neighbours here become the
// variants of one channel.
constexpr std::array<std::string_view, 9> kQuality = {"FHD", "HD", "SD", "4K", "H265", "FHD ALT", "HD ALT", "UHD", "HD²"};

constexpr std::array<std::string_view, 24> kStart = {
    "O Último", "A Noite", "Coração", "Verão", "Missão", "Cidade", "O Segredo", "A Volta", "Sombras",
    "Amélie", "Café", "Estação", "Memórias", "Destino", "The Last", "Midnight", "Crónica", "Ilha",
    "Órfã", "Fúria", "Príncipe", "Dark", "Lost", "Éden"};
constexpr std::array<std::string_view, 24> kEnd = {
    "de Deus", "do Mar", "Selvagem", "Perdida", "Impossível", "em Paris", "do Tempo", "Sem Fim",
    "da Meia-Noite", "Proibido", "Kingdom", "Horizon", "do Sertão", "Azul", "em Chamas", "Eterno",
    "Final", "de Inverno", "Secreta", "dos Anjos", "City", "Road", "Rising", "Begins"};
// Entries with text bring their own leading space, because titleOf puts nothing between the ending
// and the numeral.
constexpr std::array<std::string_view, 8> kNumeral = {"", "", "", "", " 2", " 3", " II", " Parte 2"};
constexpr std::array<std::string_view, 12> kGenre = {"Ação", "Aventura", "Comédia", "Drama", "Terror",
                                                     "Ficção científica", "Romance", "Suspense",
                                                     "Animação", "Documentário", "Crime", "Família"};
constexpr std::array<std::string_view, 16> kPeople = {
    "Fernanda Montenegro", "Wagner Moura", "Sônia Braga", "Rodrigo Santoro", "Alice Braga",
    "Selton Mello", "Penélope Cruz", "Gael García Bernal", "Tom Hanks", "Meryl Streep",
    "Zoë Kravitz", "Joaquín Phoenix", "Marion Cotillard", "Mads Mikkelsen", "Chloë Sevigny", "Renée Zellweger"};
// Repeats act as weights: of six entries three are mp4, two mkv and one avi, so about half the
// titles come out as mp4.
constexpr std::array<std::string_view, 6> kExt = {"mkv", "mp4", "mp4", "mkv", "avi", "mp4"};

// The three section lists are taken in order, not drawn, so the place of an entry decides which
// category id gets it.
constexpr std::array<std::string_view, 12> kLiveSections = {"Abertos", "Esportes", "Filmes e Séries", "Notícias",
                                                            "Infantil", "Documentários", "Variedades",
                                                            "Música", "Religiosos", "Internacionais",
                                                            "Câmeras", "Eventos PPV"};
constexpr std::array<std::string_view, 12> kVodSections = {"Lançamentos", "Ação", "Comédia", "Drama",
                                                           "Terror", "Ficção", "Romance", "Animação",
                                                           "Nacionais", "Legendados", "4K", "Clássicos"};
constexpr std::array<std::string_view, 10> kSeriesSections = {"Netflix", "HBO Max", "Prime Video", "Disney+",
                                                              "Globoplay", "Apple TV+", "Novelas", "Animes",
                                                              "Doramas", "Documentais"};

// Appends JSON to one buffer and keeps no stack of open brackets. The caller writes the brackets
// and must balance them; key and sep look at the last byte to see whether a comma is due.
class Writer {
public:
    // The size is only an estimate to avoid repeated growth. A wrong guess costs time or memory
    // and does not change the output.
    explicit Writer(qsizetype reserve) { out.reserve(reserve); }
    QByteArray out;

    void raw(std::string_view s) { out.append(s.data(), qsizetype(s.size())); }
    void ch(char c) { out.append(c); }
    void num(qint64 v) { out.append(QByteArray::number(v)); }
    // A JSON string; slashes escaped the way PHP's json_encode does.
    void str(std::string_view s) {
        ch('"');
        for (char c : s) {
            switch (c) {
            case '"': raw("\\\""); break;
            case '\\': raw("\\\\"); break;
            case '/': raw("\\/"); break;
            case '\n': raw("\\n"); break;
            // Other bytes go out as they are, so UTF-8 accents stay readable. Control characters
            // other than the newline are not escaped, so callers must not pass them.
            default: ch(c);
            }
        }
        ch('"');
    }
    // An empty or null array comes out as "", never as null; callers that want null write it with
    // raw.
    void str(const QByteArray &s) { str(std::string_view(s.constData(), size_t(s.size()))); }
    void key(std::string_view k) {
        // The first member after an opening bracket gets no comma. After {"num":1 the last byte is
        // a digit, so key("name") writes ,"name": and the value follows. A string value cannot
        // mislead the check, since it ends in a quote.
        if (out.size() > 0 && out.back() != '{' && out.back() != '[') ch(',');
        str(k);
        ch(':');
    }
    void sep() {
        // For array elements: call it before each one, the first included. Right after [ it writes
        // nothing; after the } of the row before it writes the comma.
        if (out.size() > 0 && out.back() != '[') ch(',');
    }
};

// Callers put their draws inside the braces. C++ evaluates a braced list from left to right, so
// the order of the draws is fixed; as plain function arguments it would be up to the compiler.
QByteArray join(std::initializer_list<std::string_view> parts) {
    QByteArray b;
    for (auto p : parts) b.append(p.data(), qsizetype(p.size()));
    return b;
}

QByteArray qb(std::string_view v) { return QByteArray(v.data(), qsizetype(v.size())); }

// Gives 1950 to 2025, since below(76) ends at 75.
QByteArray yearOf(Rng &rng) { return QByteArray::number(1950 + rng.below(76)); }

QByteArray titleOf(Rng &rng) {
    return join({rng.pick(kStart), " ", rng.pick(kEnd), rng.pick(kNumeral)});
}

// "Title (1999)", "Title - 1999", "Title 1999" or no year; sometimes a tag.
QByteArray displayName(Rng &rng, const QByteArray &title, const QByteArray &year) {
    QByteArray name;
    // Each name takes exactly three draws (prefix, year form, tag), whatever they turn out to be,
    // so the choice made for one name does not move the draws after it. With 1, 0 and 0 the title
    // "A Noite do Mar" of 1999 becomes "BR| A Noite do Mar (1999) 4K".
    const int prefix = rng.below(10);
    if (prefix == 0) name = "PT - ";
    else if (prefix == 1) name = "BR| ";
    name += title;
    // Values 3 and 4 add no year, so about two names in five go without one.
    switch (rng.below(5)) {
    case 0: name += " (" + year + ")"; break;
    case 1: name += " - " + year; break;
    case 2: name += " " + year; break;
    default: break;
    }
    // Five of the twelve values add a tag; the other seven leave the name alone.
    switch (rng.below(12)) {
    case 0: name += " 4K"; break;
    case 1: name += " [4K]"; break;
    case 2: name += " FHD"; break;
    case 3: name += " (Dublado)"; break;
    case 4: name += " [L]"; break;
    default: break;
    }
    return name;
}

QByteArray peopleOf(Rng &rng, int n) {
    QByteArray s;
    // The draws are independent, so one person can appear twice in the same list. With n zero or
    // less the text is empty.
    for (int i = 0; i < n; ++i) {
        if (i) s += ", ";
        s += qb(rng.pick(kPeople));
    }
    return s;
}

QByteArray genresOf(Rng &rng) {
    QByteArray g = qb(rng.pick(kGenre));
    // The second genre is not compared with the first, so a result such as "Drama, Drama" is
    // possible.
    if (rng.chance(50)) g += ", " + qb(rng.pick(kGenre));
    return g;
}

// Runs from 1.0 to 9.9: the highest draw, 89, gives 8.9 + 1.0. One decimal is always written, so a
// whole number comes out as "7.0".
QByteArray ratingOf(Rng &rng) { return QByteArray::number(rng.below(90) / 10.0 + 1.0, 'f', 1); }

// Draws from the ids generateCategories hands out, 1 to categories. The check keeps a list without
// categories at 0; without it below would return 0 and the row would name category 1, which does
// not exist.
int categoryFor(Rng &rng, int categories) { return categories > 0 ? 1 + rng.below(categories) : 0; }

// Writes the same id in two shapes, a string and an array holding a number: for 5,
// "category_id":"5" and "category_ids":[5]. A reader has to cope with both types.
void categoryMembers(Writer &w, int cat) {
    w.key("category_id");
    w.str(QByteArray::number(cat));
    w.key("category_ids");
    w.ch('[');
    w.num(cat);
    w.ch(']');
}

QByteArray base64(const QByteArray &b) { return b.toBase64(); }
} // namespace

QByteArray generateCategories(const QString &section, int count, std::uint64_t seed) {
    // The length of the section name separates the three lists under one seed: "live" adds 4,
    // "vod" 3 and "series" 6.
    Rng rng(seed * 31 + std::uint64_t(section.size()));
    Writer w(qsizetype(count) * 80 + 2);
    w.ch('[');
    for (int i = 1; i <= count; ++i) {
        QByteArray name;
        if (section == u"live") {
            name = join({rng.pick(kCountry), " | ", kLiveSections[size_t(i - 1) % kLiveSections.size()]});
        } else if (section == u"vod") {
            name = join({"FILMES | ", kVodSections[size_t(i - 1) % kVodSections.size()]});
        } else {
            name = join({"SÉRIES | ", kSeriesSections[size_t(i - 1) % kSeriesSections.size()]});
        }
        // The live and movie lists have twelve sections, so category 13 starts over at the first
        // one; the number tells it apart, as in "FILMES | Lançamentos 13".
        if (i > 12) name += " " + QByteArray::number(i);
        // With more than three categories the last one becomes the adult category, replacing the
        // name built above. generateLiveStreams uses the same test for is_adult, so the two
        // conditions must change together.
        if (i == count && count > 3) name = section == u"live" ? "XXX | Adultos" : "ADULTOS +18";
        w.sep();
        w.ch('{');
        w.key("category_id");
        w.str(QByteArray::number(i));
        w.key("category_name");
        w.str(name);
        w.key("parent_id");
        w.num(0);
        w.ch('}');
    }
    w.ch(']');
    return w.out;
}

QByteArray generateLiveStreams(int count, int categories, std::uint64_t seed) {
    Rng rng(seed * 7 + 1);
    Writer w(qsizetype(count) * 380 + 2);
    w.ch('[');
    int id = 0;
    // Counts rows, not channels. Each pass writes at least one row, so the loop ends, and a count
    // of zero or less gives an empty array.
    while (id < count) {
        // One channel: a base name and up to four quality variants of it.
        QByteArray base = join({rng.pick(kCountry), ": ", rng.pick(kChannels)});
        if (rng.chance(30)) base += " " + qb(rng.pick(kRegion));
        if (rng.chance(10)) base += " " + QByteArray::number(1 + rng.below(9));
        const int variants = 1 + rng.below(4);
        const int cat = categoryFor(rng, categories);
        // "BR: ESPN 2" becomes "br.espn2": lower case, spaces removed, colon turned into a dot. It
        // is made from the base name, before a quality tag is added, so variants of a channel
        // share one guide id.
        QByteArray epgId = base.toLower();
        epgId.replace(' ', "").replace(':', '.');
        const bool archive = rng.chance(15);
        const int firstQuality = rng.below(int(kQuality.size()));
        // The second condition cuts the last group short. With 299 rows written, a count of 300
        // and three variants drawn, only one is written.
        for (int v = 0; v < variants && id < count; ++v) {
            ++id;
            // Wraps round the end of the list: starting at 7, four variants get UHD, HD², FHD and
            // HD. A group has at most four rows and there are nine tags, so no tag repeats within
            // it.
            const std::string_view tag = kQuality[size_t(firstQuality + v) % kQuality.size()];
            QByteArray name = base;
            // Values 3 to 5 fall to the default, so about half the names have the tag after a
            // plain space.
            switch (rng.below(6)) {
            case 0: name += join({" [", tag, "]"}); break;
            case 1: name += join({" (", tag, ")"}); break;
            case 2: name += join({" | ", tag}); break;
            default: name += join({" ", tag}); break;
            }
            w.sep();
            w.ch('{');
            w.key("num");
            w.num(id);
            w.key("name");
            w.str(name);
            w.key("stream_type");
            // The type is spelled out because a bare literal converts equally well to
            // std::string_view and QByteArray, and the call to str would be ambiguous.
            w.str(std::string_view("live"));
            w.key("stream_id");
            // Live ids start at 100001 and movie ids at 500001, so the default sizes keep the two
            // ranges apart.
            w.num(100000 + id);
            w.key("stream_icon");
            w.str(rng.chance(10) ? QByteArray() : "http://img.provider.example/live/" + QByteArray::number(id) + ".png");
            w.key("epg_channel_id");
            // Drawn for each row, so one variant can lack the guide id that its siblings carry.
            if (rng.chance(20)) w.raw("null");
            else w.str(epgId);
            w.key("added");
            w.str(QByteArray::number(1600000000 + id * 17));
            w.key("is_adult");
            // Only the last category of more than three counts as adult: with 12 categories, rows
            // in category 12 get 1 and all others 0.
            w.num(cat == categories && categories > 3 ? 1 : 0);
            categoryMembers(w, cat);
            w.key("custom_sid");
            w.raw("null");
            w.key("tv_archive");
            w.num(archive ? 1 : 0);
            w.key("direct_source");
            w.str(std::string_view(""));
            w.key("tv_archive_duration");
            // Follows tv_archive: 7 for channels with an archive, 0 for the rest. Both come from
            // one draw per channel, so variants agree.
            w.num(archive ? 7 : 0);
            w.ch('}');
        }
    }
    w.ch(']');
    return w.out;
}

QByteArray generateVodStreams(int count, int categories, std::uint64_t seed) {
    Rng rng(seed * 11 + 2);
    Writer w(qsizetype(count) * 420 + 2);
    w.ch('[');
    for (int i = 1; i <= count; ++i) {
        const QByteArray title = titleOf(rng), year = yearOf(rng);
        const int cat = categoryFor(rng, categories);
        w.sep();
        w.ch('{');
        w.key("num");
        w.num(i);
        w.key("name");
        // The decorated name goes beside the plain title and year, so a test can compare what is
        // parsed from "name" with the fields that follow.
        w.str(displayName(rng, title, year));
        w.key("title");
        w.str(title);
        w.key("year");
        w.str(year);
        w.key("stream_type");
        w.str(std::string_view("movie"));
        w.key("stream_id");
        w.num(500000 + i);
        w.key("stream_icon");
        // The product is an int and fits up to row 271181. The default 250000 movies reach
        // 1979750000, so a much larger count needs a wider type here.
        w.str("https://image.tmdb.example/t/p/w600/" + QByteArray::number(i * 7919) + ".jpg");
        w.key("rating");
        w.str(ratingOf(rng));
        w.key("rating_5based");
        // Written raw, so this rating is a JSON number from 0.0 to 4.9 while "rating" is a string.
        // The two are drawn separately and do not correspond.
        w.raw(QByteArray::number(rng.below(50) / 10.0, 'f', 1).toStdString());
        w.key("added");
        w.str(QByteArray::number(1650000000 + i * 61));
        w.key("is_adult");
        w.num(0);
        categoryMembers(w, cat);
        w.key("container_extension");
        w.str(rng.pick(kExt));
        w.key("custom_sid");
        w.raw("null");
        w.key("direct_source");
        w.str(std::string_view(""));
        // About four movies in ten have no "tmdb" member at all, rather than an empty or null one.
        if (rng.chance(60)) {
            w.key("tmdb");
            w.str(QByteArray::number(1000 + i));
        }
        w.ch('}');
    }
    w.ch(']');
    return w.out;
}

QByteArray generateSeries(int count, int categories, std::uint64_t seed) {
    Rng rng(seed * 13 + 3);
    Writer w(qsizetype(count) * 900 + 2);
    w.ch('[');
    for (int i = 1; i <= count; ++i) {
        const QByteArray title = titleOf(rng), year = yearOf(rng);
        // The day stops at 28 so that the date exists in every month. Padding to two digits gives
        // the form 1999-03-07.
        const QByteArray date = year + "-" + QByteArray::number(1 + rng.below(12)).rightJustified(2, '0') + "-" +
                                QByteArray::number(1 + rng.below(28)).rightJustified(2, '0');
        const int cat = categoryFor(rng, categories);
        w.sep();
        w.ch('{');
        w.key("num");
        w.num(i);
        w.key("name");
        w.str(displayName(rng, title, year));
        w.key("title");
        w.str(title);
        w.key("year");
        w.str(year);
        w.key("stream_type");
        w.str(std::string_view("series"));
        w.key("series_id");
        w.num(i);
        w.key("cover");
        w.str("https://image.tmdb.example/t/p/w600/s" + QByteArray::number(i) + ".jpg");
        w.key("plot");
        w.str(join({"Uma história de ", rng.pick(kGenre), " sobre ", rng.pick(kStart), " ", rng.pick(kEnd),
                   ". Com reviravoltas, segredos e uma família à beira do colapso."}));
        w.key("cast");
        w.str(peopleOf(rng, 3));
        w.key("director");
        w.str(peopleOf(rng, 1));
        w.key("genre");
        w.str(genresOf(rng));
        w.key("release_date");
        w.str(date);
        w.key("releaseDate");
        w.str(date);
        w.key("last_modified");
        w.str(QByteArray::number(1690000000 + i * 97));
        w.key("rating");
        w.str(ratingOf(rng));
        w.key("rating_5based");
        w.raw(QByteArray::number(rng.below(50) / 10.0, 'f', 1).toStdString());
        w.key("backdrop_path");
        w.ch('[');
        w.str("https://image.tmdb.example/t/p/w1280/b" + QByteArray::number(i) + ".jpg");
        w.ch(']');
        w.key("youtube_trailer");
        w.str(std::string_view(""));
        w.key("tmdb");
        w.str(QByteArray::number(20000 + i));
        w.key("episode_run_time");
        w.str(QByteArray::number(20 + rng.below(40)));
        categoryMembers(w, cat);
        w.ch('}');
    }
    w.ch(']');
    return w.out;
}

QByteArray generateSeriesInfo(int seriesId, std::uint64_t seed) {
    // The id is part of the seed, so a series gets the same details on each request, whatever was
    // asked for before.
    Rng rng(seed * 17 + std::uint64_t(seriesId));
    const QByteArray title = titleOf(rng);
    const int seasons = 1 + rng.below(4);
    Writer w(4096);
    w.ch('{');
    w.key("seasons");
    w.ch('[');
    for (int s = 1; s <= seasons; ++s) {
        w.sep();
        w.ch('{');
        w.key("season_number");
        w.num(s);
        w.key("name");
        w.str("Temporada " + QByteArray::number(s));
        w.ch('}');
    }
    w.ch(']');
    w.key("info");
    w.ch('{');
    w.key("name");
    w.str(title);
    w.key("plot");
    w.str(join({"Uma série de ", rng.pick(kGenre), "."}));
    w.key("cast");
    w.str(peopleOf(rng, 3));
    w.key("director");
    w.str(peopleOf(rng, 1));
    w.key("backdrop_path");
    w.ch('[');
    w.str("https://image.tmdb.example/b" + QByteArray::number(seriesId) + ".jpg");
    w.ch(']');
    w.ch('}');
    w.key("episodes");
    w.ch('{');
    for (int s = 1; s <= seasons; ++s) {
        // Episodes are grouped in an object keyed by season number as text, "1", "2" and so on,
        // not in an array. The loop bound is the one used for the "seasons" array, so both name
        // the same seasons.
        w.key(QByteArray::number(s).toStdString());
        w.ch('[');
        const int episodes = 3 + rng.below(8);
        for (int e = 1; e <= episodes; ++e) {
            // 1200 to 3599 seconds, so an episode lasts from 20 minutes to just under an hour.
            const int secs = 1200 + rng.below(2400);
            w.sep();
            w.ch('{');
            w.key("id");
            // Series 42, season 2, episode 7 gives 42207. With at most four seasons of ten
            // episodes the part after the series id stays at or below 410, so episodes of
            // different series cannot share an id.
            w.str(QByteArray::number(seriesId * 1000 + s * 100 + e));
            w.key("episode_num");
            w.num(e);
            w.key("title");
            w.str(title + " - S" + QByteArray::number(s).rightJustified(2, '0') + "E" +
                  QByteArray::number(e).rightJustified(2, '0') + " - Episódio " + QByteArray::number(e));
            w.key("container_extension");
            w.str(rng.pick(kExt));
            w.key("info");
            w.ch('{');
            w.key("movie_image");
            w.str("https://image.tmdb.example/e" + QByteArray::number(seriesId * 1000 + s * 100 + e) + ".jpg");
            w.key("plot");
            w.str(std::string_view("Os segredos vêm à tona."));
            w.key("duration_secs");
            w.num(secs);
            w.key("duration");
            w.str(QString::asprintf("%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60).toLatin1());
            w.ch('}');
            w.key("season");
            w.num(s);
            w.ch('}');
        }
        w.ch(']');
    }
    w.ch('}');
    w.ch('}');
    return w.out;
}

QByteArray generateVodInfo(int streamId, std::uint64_t seed) {
    Rng rng(seed * 19 + std::uint64_t(streamId));
    const QByteArray title = titleOf(rng), year = yearOf(rng);
    // 4800 to 8799 seconds, which is 1:20:00 to 2:26:39.
    const int secs = 4800 + rng.below(4000);
    Writer w(2048);
    w.ch('{');
    w.key("info");
    w.ch('{');
    w.key("name");
    w.str(title);
    w.key("plot");
    w.str(join({"Um filme de ", rng.pick(kGenre), " com ", rng.pick(kPeople), "."}));
    w.key("genre");
    w.str(genresOf(rng));
    w.key("director");
    w.str(peopleOf(rng, 1));
    w.key("cast");
    w.str(peopleOf(rng, 4));
    w.key("duration_secs");
    w.num(secs);
    w.key("duration");
    // The same length as text: 5025 seconds gives 01:23:45. The minutes need the remainder by 60
    // because secs / 60 is 83 here.
    w.str(QString::asprintf("%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60).toLatin1());
    w.key("releasedate");
    w.str(year + "-05-01");
    w.key("age");
    w.str(std::string_view("14"));
    w.key("backdrop_path");
    w.ch('[');
    w.str("https://image.tmdb.example/v" + QByteArray::number(streamId) + ".jpg");
    w.ch(']');
    w.ch('}');
    w.key("movie_data");
    w.ch('{');
    w.key("stream_id");
    w.num(streamId);
    w.key("name");
    w.str(title);
    w.key("container_extension");
    w.str(rng.pick(kExt));
    w.ch('}');
    w.ch('}');
    return w.out;
}

QByteArray generateEpg(int streamId, int count, qint64 startSecs) {
    Writer w(qsizetype(count) * 400 + 32);
    w.ch('{');
    w.key("epg_listings");
    w.ch('[');
    // Only the stream id seeds the guide, so the n-th programme of a channel keeps its title when
    // startSecs changes.
    Rng rng{std::uint64_t(streamId)};
    for (int i = 0; i < count; ++i) {
        // Programmes follow one another without a gap: from start 0, the third runs from 3600 to
        // 5400, where the fourth begins. The index is widened first, so the product is computed in
        // 64 bits.
        const qint64 start = startSecs + qint64(i) * 1800, stop = start + 1800;
        const auto fmt = [](qint64 s) {
            // UTC keeps the text the same on machines in different time zones and in step with the
            // two timestamps below.
            return QDateTime::fromSecsSinceEpoch(s, QTimeZone::utc()).toString("yyyy-MM-dd HH:mm:ss").toLatin1();
        };
        w.sep();
        w.ch('{');
        w.key("id");
        // Ids stay apart between channels as long as a guide has at most 1000 programmes.
        w.str(QByteArray::number(streamId * 1000 + i));
        w.key("epg_id");
        w.str(QByteArray::number(streamId));
        w.key("title");
        // The Base64 alphabet contains a slash, which str then writes as \/; a JSON parser has to
        // undo that before the text is decoded.
        w.str(base64(titleOf(rng)));
        w.key("lang");
        w.str(std::string_view("pt"));
        w.key("start");
        w.str(fmt(start));
        w.key("end");
        w.str(fmt(stop));
        w.key("description");
        w.str(base64(join({"Programa de ", rng.pick(kGenre), " ao vivo."})));
        w.key("channel_id");
        w.str("ch" + QByteArray::number(streamId));
        w.key("start_timestamp");
        w.str(QByteArray::number(start));
        w.key("stop_timestamp");
        w.str(QByteArray::number(stop));
        w.ch('}');
    }
    w.ch(']');
    w.ch('}');
    return w.out;
}

QByteArray GeneratedCatalog::part(const QString &name) const {
    if (name == u"live") return live;
    if (name == u"live_cats") return liveCats;
    if (name == u"vod_cats") return vodCats;
    if (name == u"series_cats") return seriesCats;
    if (name == u"vod") return vod;
    if (name == u"series") return series;
    // An unknown name gives an empty array of bytes, not "[]", so it can be told from a part that
    // has no rows.
    return {};
}

QByteArray GeneratedCatalog::forAction(const QString &action) const {
    if (action == u"get_live_streams") return live;
    if (action == u"get_live_categories") return liveCats;
    if (action == u"get_vod_categories") return vodCats;
    if (action == u"get_series_categories") return seriesCats;
    if (action == u"get_vod_streams") return vod;
    if (action == u"get_series") return series;
    return {};
}

qint64 GeneratedCatalog::totalBytes() const {
    return live.size() + liveCats.size() + vodCats.size() + seriesCats.size() + vod.size() + series.size();
}

GeneratedCatalog generateCatalog(const CatalogSizes &sizes) {
    GeneratedCatalog c;
    // Each list gets the category count that its own category call gets below, so every category
    // id in a row exists. The calls share no state, and their order does not matter.
    c.live = generateLiveStreams(sizes.live, sizes.liveCats, sizes.seed);
    c.liveCats = generateCategories(QStringLiteral("live"), sizes.liveCats, sizes.seed);
    c.vodCats = generateCategories(QStringLiteral("vod"), sizes.vodCats, sizes.seed);
    c.seriesCats = generateCategories(QStringLiteral("series"), sizes.seriesCats, sizes.seed);
    c.vod = generateVodStreams(sizes.vod, sizes.vodCats, sizes.seed);
    c.series = generateSeries(sizes.series, sizes.seriesCats, sizes.seed);
    return c;
}

CatalogSizes CatalogSizes::forBench() {
    // Only the presence of the variable counts: setting it to 0 or to nothing also selects the
    // small sizes.
    return qEnvironmentVariableIsSet("QUNO_BENCH_SMALL") ? small() : CatalogSizes{};
}
