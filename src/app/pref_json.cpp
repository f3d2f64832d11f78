/*
 * Converts preference text to ordered JSON values and back, and reads single values as text or as
 * 64-bit integers. parse() drives the library's SAX parser into OrderedBuilder, which grows one
 * tree at root and keeps the containers still open on a stack. A failed parse gives no value.
 * dump() writes the compact form and also serves textOf() for the kinds that have no rule of their
 * own there.
 */
#include "app/pref_json.h"

#include <cmath>
#include <limits>

// A string comes back bare, without JSON quotes, and null becomes an empty text. Booleans,
// fractions, arrays and objects fall through to dump(), so true reads as "true".
QString PrefJson::textOf(const nlohmann::ordered_json &value) {
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case nlohmann::ordered_json::value_t::null:
    case nlohmann::ordered_json::value_t::discarded:
        return {};
    case nlohmann::ordered_json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case nlohmann::ordered_json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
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
        // Fractions drop toward zero, so -2.7 gives -2. The bound 9.2e18 lies just below 2^63
        // (about 9.223e18), because casting a double outside the qint64 range is undefined;
        // infinities end on the limits too.
        const double d = std::trunc(value.get<double>());
        if (std::isnan(d)) return fallback;
        if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    return fallback;
}

namespace {
using json = nlohmann::ordered_json;

// Builds an ordered_json without the ordered map's duplicate check on every key,
// which makes the library's own parser quadratic in the size of an object (the
// episode marks hold up to 2,000 episodes per series). Keys stay in text order.
class OrderedBuilder {
public:
    json root;

    bool null() { return place(json(nullptr)); }
    bool boolean(bool v) { return place(json(v)); }
    bool number_integer(json::number_integer_t v) { return place(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return place(json(v)); }
    bool number_float(json::number_float_t v, const std::string &) { return place(json(v)); }
    bool string(json::string_t &v) { return place(json(std::move(v))); }
    bool binary(json::binary_t &v) { return place(json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t &k) {
        m_key = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    json *put(json &&value) {
        if (m_stack.empty()) {
            root = std::move(value);
            return &root;
        }
        json &parent = *m_stack.back();
        if (parent.is_array()) {
            auto &array = parent.get_ref<json::array_t &>();
            array.push_back(std::move(value));
            return &array.back();
        }
        auto &items = static_cast<json::object_t::Container &>(parent.get_ref<json::object_t &>());
        // Appending to the underlying vector skips the key search, so a duplicate key stays as a
        // second entry and a lookup finds the first.
        items.emplace_back(std::move(m_key), std::move(value));
        return &items.back().second;
    }
    bool place(json &&value) {
        put(std::move(value));
        return true;
    }
    bool open(json &&container) {
        // The stored pointer stays valid because a parent gets no further element until its open
        // child is closed and popped.
        m_stack.push_back(put(std::move(container)));
        return true;
    }
    bool close() {
        m_stack.pop_back();
        return true;
    }

    std::vector<json *> m_stack;
    std::string m_key;
};
} // namespace

std::optional<nlohmann::ordered_json> PrefJson::parse(const QString &text) {
    if (text.isEmpty()) return std::nullopt;
    const std::string utf8 = text.toStdString();
    OrderedBuilder builder;
    try {
        // A syntax error makes parse_error() return false and ends here as no value, while the
        // text "null" succeeds and gives a JSON null.
        if (!json::sax_parse(utf8, &builder)) return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    return std::move(builder.root);
}

QString PrefJson::dump(const nlohmann::ordered_json &value) {
    // Invalid UTF-8 is written as the replacement character; the default handler would throw.
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}
