/*
 * Turns JSON members of uncertain shape into plain text, objects or integers, with an empty result
 * in place of an error. jsonMember() does the lookup for memberText() and memberObject(), so a
 * non-object or a missing key ends in an empty value in both. parseIntText() stands apart and
 * takes text, such as what memberText() returns.
 */
#include "base/reply_fields.h"

#include <QLocale>

#include <cmath>
#include <limits>

QString jsonTextForm(const nlohmann::ordered_json &value) {
    using V = nlohmann::ordered_json::value_t;
    switch (value.type()) {
    case V::string: {
        const auto &s = value.get_ref<const std::string &>();
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    case V::number_integer: return QString::number(value.get<qint64>());
    case V::number_unsigned: return QString::number(value.get<quint64>());
    case V::number_float: {
        const double d = value.get<double>();
        if (!std::isfinite(d)) return {};
        // Format 'f' keeps exponents out of the text: 1.50 gives "1.5" and 1e21 is written out in
        // digits.
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    case V::boolean: return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    default: return {};
    }
}

const nlohmann::ordered_json *jsonMember(const nlohmann::ordered_json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QString memberText(const nlohmann::ordered_json &object, const char *key) {
    const auto *m = jsonMember(object, key);
    return m ? jsonTextForm(*m).trimmed() : QString();
}

const nlohmann::ordered_json &memberObject(const nlohmann::ordered_json &object, const char *key) {
    // Static because a reference is returned. A member that is found is a reference into the given
    // object and lives no longer than it.
    static const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
    const auto *m = jsonMember(object, key);
    return m && m->is_object() ? *m : empty;
}

std::optional<qint64> parseIntText(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    qsizetype i = 0;
    if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) ++i;
    if (i >= t.size()) return std::nullopt;
    // With the digits checked here, toLongLong() can fail on range alone: "9223372036854775808"
    // gives nothing.
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < QLatin1Char('0') || t[j] > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}
