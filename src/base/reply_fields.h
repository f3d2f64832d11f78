#pragma once
// Lenient reading of provider reply members: every member is taken by its text form,
// with the empty text, 0 or nothing when it is absent or of an odd shape. Never throws.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Text form: absent/null -> "", text unchanged, integers in decimal, other numbers in
// shortest decimal notation, booleans "true"/"false"; objects and arrays -> "".
QString jsonTextForm(const nlohmann::ordered_json &value);

// The member of an object (nullptr-safe: a non-object has no members).
const nlohmann::ordered_json *jsonMember(const nlohmann::ordered_json &object, const char *key);

// Text form of a member, trimmed.
QString memberText(const nlohmann::ordered_json &object, const char *key);

// The member when it is an object; otherwise a shared empty object.
const nlohmann::ordered_json &memberObject(const nlohmann::ordered_json &object, const char *key);

// An optionally signed decimal integer, white space around it ignored.
std::optional<qint64> parseIntText(const QString &text);
