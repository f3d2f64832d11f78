#pragma once
// Lenient JSON for provider replies: bytes decoded as UTF-8 with malformed
// sequences replaced, then parsed; any failure is null. Never throws.

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// The bytes with every malformed UTF-8 sequence replaced by U+FFFD; the same
// bytes (shared, not copied) when they are valid already.
QByteArray utf8Repaired(const QByteArray &bytes);

// The JSON value of the bytes, or null when they are not JSON.
Json decodeJsonBytes(const QByteArray &bytes);

// The text form of a value: a string as it is, numbers in decimal (a double
// keeps its fraction: 1.0 is "1.0"), true/false, empty for null.
// Arrays and objects give their compact JSON.
QString jsonText(const Json &value);

// The text form of a member of an object; empty when the value is no object
// or has no such member.
QString jsonMemberText(const Json &object, const char *key);
