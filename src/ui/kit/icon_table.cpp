/*
 * Maps icon names to glyphs through one constant table. The lookups by name go through iconFor,
 * which compares names exactly, case included, and Icons offers the results to QML. A view needs
 * both glyph and family, asked with the same name and the same `filled`, because the two forms of
 * an icon can come from different fonts.
 */
#include "ui/kit/icon_table.h"

#include "ui/kit/theme.h"

#include <array>

namespace {
// These two keep the table rows short: the first marks a glyph of the outlined set, the second one
// of the rounded set.
constexpr IconGlyph o(char16_t c) { return {c, false}; }
constexpr IconGlyph r(char16_t c) { return {c, true}; }

// The size is written out, so a new row needs it raised: too many rows do not compile, while too
// few would leave entries at the end with a null name. Rows come in three kinds. "home" has one
// code point in both fonts, "bookmark" has two code points in the rounded font (0xe867 and
// 0xe866), and "check" is the same glyph either way, so `filled` changes nothing there. Names must
// be unique, since the lookup stops at the first match.
const std::array<IconEntry, 63> kIcons{{
    {"audio", r(0xe1b8), r(0xe1b8), "graphic_eq", "graphic_eq"},
    {"back30", r(0xe05a), r(0xe05a), "replay_30", "replay_30"},
    {"back10", r(0xe059), r(0xe059), "replay_10", "replay_10"},
    {"bookmark", r(0xe867), r(0xe866), "bookmark_border", "bookmark"},
    {"broadcast", r(0xe51e), r(0xe51e), "sensors", "sensors"},
    {"calendar", o(0xebcc), r(0xebcc), "calendar_month", "calendar_month"},
    {"check", r(0xe5ca), r(0xe5ca), "check", "check"},
    {"chevron", r(0xe5cc), r(0xe5cc), "chevron_right", "chevron_right"},
    {"close", r(0xe5cd), r(0xe5cd), "close", "close"},
    {"devices", o(0xe1b1), r(0xe1b1), "devices", "devices"},
    {"edit", o(0xe3c9), r(0xe3c9), "edit", "edit"},
    {"expand", r(0xe5d0), r(0xe5d0), "fullscreen", "fullscreen"},
    {"eye-off", o(0xe8f5), r(0xe8f5), "visibility_off", "visibility_off"},
    {"heart-fill", r(0xe87d), r(0xe87d), "favorite", "favorite"},
    {"film", o(0xe02c), r(0xe02c), "movie", "movie"},
    {"fwd30", r(0xe057), r(0xe057), "forward_30", "forward_30"},
    {"sun", o(0xe3ab), r(0xe3ab), "brightness_6", "brightness_6"},
    {"fwd10", r(0xe056), r(0xe056), "forward_10", "forward_10"},
    {"globe", r(0xe894), r(0xe894), "language", "language"},
    {"guide", o(0xe8ef), r(0xe8ef), "view_list", "view_list"},
    {"heart", r(0xe87e), r(0xe87d), "favorite_border", "favorite"},
    {"home", o(0xe88a), r(0xe88a), "home", "home"},
    {"info", r(0xe88f), r(0xe88e), "info_outline", "info"},
    {"list", r(0xe241), r(0xe241), "format_list_bulleted", "format_list_bulleted"},
    {"live", o(0xe639), r(0xe639), "live_tv", "live_tv"},
    {"lock", r(0xe899), r(0xe897), "lock_outline", "lock"},
    {"logout", r(0xe9ba), r(0xe9ba), "logout", "logout"},
    {"mail", r(0xe0e1), r(0xe158), "mail_outline", "mail"},
    {"next", r(0xe044), r(0xe044), "skip_next", "skip_next"},
    {"pause", r(0xe034), r(0xe034), "pause", "pause"},
    {"play", r(0xe037), r(0xe037), "play_arrow", "play_arrow"},
    {"plus", r(0xe145), r(0xe145), "add", "add"},
    {"prev", r(0xe045), r(0xe045), "skip_previous", "skip_previous"},
    {"recent", r(0xe889), r(0xe889), "history", "history"},
    {"refresh", r(0xe5d5), r(0xe5d5), "refresh", "refresh"},
    {"replay", r(0xe042), r(0xe042), "replay", "replay"},
    {"restart", r(0xf053), r(0xf053), "restart_alt", "restart_alt"},
    {"search", r(0xe8b6), r(0xe8b6), "search", "search"},
    {"series", o(0xe333), r(0xe333), "tv", "tv"},
    {"settings", o(0xe8b8), r(0xe8b8), "settings", "settings"},
    {"shield", o(0xe9e0), r(0xe9e0), "shield", "shield"},
    {"sort", r(0xe8d5), r(0xe8d5), "swap_vert", "swap_vert"},
    {"sports", o(0xea2f), r(0xea2f), "sports_soccer", "sports_soccer"},
    {"star", r(0xe83a), r(0xe838), "star_border", "star"},
    {"subtitles", o(0xe048), r(0xe048), "subtitles", "subtitles"},
    {"thumb", o(0xe8dc), r(0xe8dc), "thumb_up", "thumb_up"},
    {"trailer", o(0xe02c), r(0xe02c), "movie", "movie"},
    {"trash", r(0xe92e), r(0xe872), "delete_outline", "delete"},
    {"tv", o(0xe333), r(0xe333), "tv", "tv"},
    {"user", r(0xe7ff), r(0xe7fd), "person_outline", "person"},
    {"warning", r(0xf083), r(0xe002), "warning_amber", "warning"},
    {"wifi_off", r(0xe648), r(0xe648), "wifi_off", "wifi_off"},
    {"public_off", r(0xf1ca), r(0xf1ca), "public_off", "public_off"},
    {"qr", r(0xe00a), r(0xe00a), "qr_code_2", "qr_code_2"},
    {"camera", o(0xe412), r(0xe412), "photo_camera", "photo_camera"},
    {"leaderboard", o(0xf20c), r(0xf20c), "leaderboard", "leaderboard"},
    {"backspace", o(0xe14a), r(0xe14a), "backspace", "backspace"},
    {"space", r(0xe256), r(0xe256), "space_bar", "space_bar"},
    {"clock", r(0xe8b5), r(0xe8b5), "schedule", "schedule"},
    {"hd", o(0xe052), r(0xe052), "hd", "hd"},
    {"aspect", r(0xe85b), r(0xe85b), "aspect_ratio", "aspect_ratio"},
    {"back", r(0xe5c4), r(0xe5c4), "arrow_back", "arrow_back"},
    {"copy", r(0xe14d), r(0xe14d), "content_copy", "content_copy"},
}};
} // namespace

// The code point alone does not settle the drawing: 0xe88a looks different in the outlined and the
// rounded font, so text() has to be drawn with this family.
QString IconGlyph::family() const {
    return Theme::family(rounded ? Theme::IconsRounded : Theme::IconsOutlined);
}

// The table has static storage, so the span stays valid as long as the program runs.
std::span<const IconEntry> iconTable() { return kIcons; }

// Walks the table from the start and returns a copy of the entry; its name pointers refer to
// string literals and so outlive the copy. An empty or unknown name gives nullopt.
std::optional<IconEntry> iconFor(const QString &name) {
    for (const IconEntry &e : kIcons)
        if (name == QLatin1String(e.name)) return e;
    return std::nullopt;
}

// The QML engine calls this for the singleton, as the constructor is private, and takes ownership
// of the object.
Icons *Icons::create(QQmlEngine *, QJSEngine *) { return new Icons; }

QString Icons::glyph(const QString &name, bool filled) const {
    const auto e = iconFor(name);
    if (!e) return {};
    return (filled ? e->filled : e->outlined).text();
}

// For "calendar" both forms share the code point 0xebcc, and only this answer tells them apart:
// the outlined family when `filled` is false, the rounded one when it is true. An unknown name
// gives an empty string, as in glyph.
QString Icons::family(const QString &name, bool filled) const {
    const auto e = iconFor(name);
    if (!e) return {};
    return (filled ? e->filled : e->outlined).family();
}
