#pragma once
// The first look at JSON from outside (provider and panel replies) or from
// disk (stored records, cache files): nesting is bounded, so no reader can
// exhaust the stack, and the lenient form repairs what providers are known
// to send (raw control characters in strings, numbers beyond a double, lone
// surrogate escapes) so one bad value does not make a whole reply unreadable.

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// Far more than any real reply or record has.
constexpr int kMaxJsonDepth = 64;

enum class JsonRepair { none, lenient };

// The text to hand to a JSON parser: a view of `text` itself when nothing
// needed repair, else of `storage`; none when arrays and objects nest deeper
// than `maxDepth`. `repaired` (optional) counts the values mended: control
// characters escaped, surrogates and bad escapes replaced, numbers nulled.
std::optional<std::string_view> guardJsonText(std::string_view text, JsonRepair repair, std::string &storage,
                                              int *repaired = nullptr, int maxDepth = kMaxJsonDepth);

// Parses with the depth bound (and the repair, when lenient); a discarded
// value when the text is not JSON or nests too deep. Never throws.
nlohmann::ordered_json parseGuardedJson(std::string_view text, JsonRepair repair = JsonRepair::none);
inline nlohmann::ordered_json parseGuardedJson(const QByteArray &bytes, JsonRepair repair = JsonRepair::none) {
    return parseGuardedJson(std::string_view(bytes.constData(), std::size_t(bytes.size())), repair);
}
