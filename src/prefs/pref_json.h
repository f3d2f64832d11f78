#pragma once
// Lenient reading of the JSON records kept in the preferences: stored text never
// makes a reader fail, it only reads as empty.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

struct PrefJson {
    // The text form of a value: strings as they are, integers in decimal, other
    // numbers in their shortest form, booleans "true"/"false", null empty, arrays
    // and objects as JSON text.
    static QString textOf(const nlohmann::ordered_json &value);
    // A JSON number truncated toward zero; anything else gives the fallback.
    static qint64 intOf(const nlohmann::ordered_json &value, qint64 fallback = 0);
    // Decodes JSON text; none when it does not decode.
    static std::optional<nlohmann::ordered_json> parse(const QString &text);
    // Compact JSON text, invalid UTF-8 replaced rather than thrown on.
    static QString dump(const nlohmann::ordered_json &value);
    static std::string utf8(const QString &text) { return text.toStdString(); }
    static QString fromUtf8(const std::string &text) { return QString::fromStdString(text); }
};
