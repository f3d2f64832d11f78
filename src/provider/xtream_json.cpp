/*
 * Makes bytes valid UTF-8, parses them into a JSON value and renders values or object members as
 * text. A failed parse becomes null, and null renders as an empty string, so reading a member of a
 * broken reply gives empty text instead of an error.
 */
#include "provider/xtream_json.h"

#include "base/json_guard.h"

#include <QLocale>

#include <simdjson.h>

#include <cmath>

QByteArray utf8Repaired(const QByteArray &bytes) {
    if (simdjson::validate_utf8(bytes.constData(), size_t(bytes.size()))) return bytes;
    return QString::fromUtf8(bytes).toUtf8();
}

Json decodeJsonBytes(const QByteArray &bytes) {
    const QByteArray text = utf8Repaired(bytes);
    // Read as the catalogue reads its rows: bounded, and repaired where providers
    // are known to break JSON.
    Json value = parseGuardedJson(text, JsonRepair::lenient);
    if (value.is_discarded()) return Json();
    return value;
}

QString jsonText(const Json &value) {
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return {};
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float: {
        const double d = value.get<double>();
        // Whole numbers below 1e21 are written out in full with ".0" added, so 5.0 gives "5.0"
        // rather than "5". Others take the shortest form that reads back as the same double, such
        // as "0.1".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e21)
            return QString::number(d, 'f', 0) + QStringLiteral(".0");
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return QString::fromStdString(value.dump());
    }
}

QString jsonMemberText(const Json &object, const char *key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    return it == object.end() ? QString() : jsonText(*it);
}
