#include "app/pref_json.h"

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
        const double d = std::trunc(value.get<double>());
        if (std::isnan(d)) return fallback;
        if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    return fallback;
}

std::optional<nlohmann::ordered_json> PrefJson::parse(const QString &text) {
    if (text.isEmpty()) return std::nullopt;
    auto value = nlohmann::ordered_json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

QString PrefJson::dump(const nlohmann::ordered_json &value) {
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}
