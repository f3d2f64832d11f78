/*
 * Turns preference text into ordered JSON trees and back, and reads single values out of them.
 * Parsing runs the text through a guard, then tries simdjson and converts its tree; if that fails
 * or throws, a SAX pass over the same text feeds a builder instead. Both routes append straight to
 * an object's underlying container, so members keep their text order and a repeated key is not
 * merged. A failure in either parser ends as an empty optional, not as an exception.
 */
#include "prefs/pref_json.h"

#include "base/json_guard.h"

#include <simdjson.h>

#include <cmath>
#include <limits>

QString PrefJson::textOf(const nlohmann::ordered_json &value) {
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case nlohmann::ordered_json::value_t::null:
    case nlohmann::ordered_json::value_t::discarded:
        return {};
    case nlohmann::ordered_json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    // Read as unsigned, since a value above 2^63-1 would turn negative through qint64.
    case nlohmann::ordered_json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    // Booleans, floats, arrays and objects take the library's own text, so 2.0 reads as "2.0" and
    // not "2".
    default:
        return dump(value);
    }
}

qint64 PrefJson::intOf(const nlohmann::ordered_json &value, qint64 fallback) {
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        return u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        // NaN has to go before the cast: it fails both range checks below, and converting it to an
        // integer is undefined.
        if (std::isnan(d)) return fallback;
        // 9.2e18 lies just under 2^63 (about 9.223e18), so whatever passes both checks fits the
        // cast; larger values and infinities saturate.
        if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    return fallback;
}

namespace {
using json = nlohmann::ordered_json;

// Builds an ordered_json in one pass. The library's own parser checks every key
// against the object's earlier keys (quadratic in the object's size: the episode
// marks hold up to 2,000 episodes per series), and growing an ordered object
// deep-copies its members, whose constant keys make them non-movable. Members
// are gathered here with movable keys and moved into their object once.
class OrderedBuilder {
public:
    // Stays null until the outermost value is complete; parse moves it out afterwards.
    json root;

    // Returning true tells the SAX parser to go on. Scalars go straight to put, which decides
    // where they belong.
    bool null() { return put(json(nullptr)); }
    bool boolean(bool v) { return put(json(v)); }
    bool number_integer(json::number_integer_t v) { return put(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return put(json(v)); }
    bool number_float(json::number_float_t v, const std::string &) { return put(json(v)); }
    bool string(json::string_t &v) { return put(json(std::move(v))); }
    bool binary(json::binary_t &v) { return put(json::binary(std::move(v))); }
    bool start_object(std::size_t) {
        m_stack.push_back(Open{true, {}, {}, {}});
        return true;
    }
    bool start_array(std::size_t) {
        m_stack.push_back(Open{false, {}, {}, {}});
        return true;
    }
    bool key(json::string_t &k) {
        // Held until the value arrives. A nested container opens its own frame, so its keys cannot
        // overwrite this one.
        m_stack.back().key = std::move(k);
        return true;
    }
    bool end_object() {
        // The frame is popped before put runs, so put sees the parent on top: at the inner end of
        // {"a":{"b":1}} that is the outer object, still holding key "a".
        Open open = std::move(m_stack.back());
        m_stack.pop_back();
        json value = json::object();
        auto &items = static_cast<json::object_t::Container &>(value.get_ref<json::object_t &>());
        // Full size up front: regrowing this container would copy members already moved in.
        items.reserve(open.members.size());
        for (auto &[k, v] : open.members) items.emplace_back(std::move(k), std::move(v));
        return put(std::move(value));
    }
    bool end_array() {
        Open open = std::move(m_stack.back());
        m_stack.pop_back();
        json value = json::array();
        value.get_ref<json::array_t &>() = std::move(open.elements);
        return put(std::move(value));
    }
    // False makes sax_parse return false, which parse turns into an empty result.
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    // A container whose end has not been read yet. Objects fill members, arrays fill elements; the
    // other one stays empty.
    struct Open {
        bool object = false;
        std::string key;
        std::vector<std::pair<std::string, json>> members;
        json::array_t elements;
    };

    bool put(json &&value) {
        // No open container means this is the outermost value.
        if (m_stack.empty()) {
            root = std::move(value);
        } else if (Open &top = m_stack.back(); top.object) {
            top.members.emplace_back(std::move(top.key), std::move(value));
        } else {
            top.elements.push_back(std::move(value));
        }
        return true;
    }

    // Innermost open container last.
    std::vector<Open> m_stack;
};
} // namespace

namespace {
// The fast path: simdjson's tree turned into an ordered_json, members moved in once.
bool convert(simdjson::dom::element element, json &out, int depth) {
    using simdjson::dom::element_type;
    // The root counts as depth 0. This bounds the recursion; the SAX route tracks nesting in
    // m_stack instead of recursing.
    if (depth > kMaxJsonDepth) return false;
    switch (element.type()) {
    case element_type::OBJECT: {
        // The unchecked getters here are valid only because the switch has already matched the
        // element's type.
        simdjson::dom::object object = element.get_object().value_unsafe();
        out = json::object();
        auto &items = static_cast<json::object_t::Container &>(out.get_ref<json::object_t &>());
        items.reserve(object.size());
        for (auto field : object) {
            json value;
            if (!convert(field.value, value, depth + 1)) return false;
            items.emplace_back(std::string(field.key), std::move(value));
        }
        return true;
    }
    case element_type::ARRAY: {
        simdjson::dom::array array = element.get_array().value_unsafe();
        out = json::array();
        auto &items = out.get_ref<json::array_t &>();
        items.reserve(array.size());
        for (auto child : array) {
            // The slot is appended first and filled in place. The reference stays valid because
            // the recursion never touches this array.
            items.emplace_back();
            if (!convert(child, items.back(), depth + 1)) return false;
        }
        return true;
    }
    // Copied into a string of its own, because the element's view points into parser buffers that
    // the next parse reuses.
    case element_type::STRING: out = std::string(element.get_string().value_unsafe()); return true;
    case element_type::INT64: out = element.get_int64().value_unsafe(); return true;
    case element_type::UINT64: out = element.get_uint64().value_unsafe(); return true;
    case element_type::DOUBLE: out = element.get_double().value_unsafe(); return true;
    case element_type::BOOL: out = element.get_bool().value_unsafe(); return true;
    case element_type::NULL_VALUE: out = nullptr; return true;
    }
    return false;
}
} // namespace

std::optional<nlohmann::ordered_json> PrefJson::parse(const QString &text) {
    if (text.isEmpty()) return std::nullopt;
    const std::string utf8 = text.toStdString();
    // A record nested deeper than any we write is no record of ours.
    std::string unchanged;
    if (!guardJsonText(utf8, JsonRepair::none, unchanged)) return std::nullopt;
    try {
        // Kept per thread so its buffers are reused. The tree lives only until this thread's next
        // parse, so it is converted before returning.
        thread_local simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(utf8).get(root) == simdjson::SUCCESS) {
            json out;
            // When convert gives false, the partly filled tree is dropped and the SAX pass starts
            // over from the text.
            if (convert(root, out, 0)) return out;
        }
    } catch (...) {
    }
    // Texts simdjson refuses (numbers beyond 64 bits, say) still read as the
    // JSON library reads them.
    OrderedBuilder builder;
    try {
        if (!json::sax_parse(utf8, &builder)) return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    // A member is not moved implicitly on return; without std::move the whole tree would be
    // copied.
    return std::move(builder.root);
}

QString PrefJson::dump(const nlohmann::ordered_json &value) {
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}
