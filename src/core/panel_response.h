#pragma once
// The outcome of one reseller panel call.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

struct PanelResponse {
    bool failed = false;    // no base gave a usable answer, or a server error ended the call
    bool notFound = false;  // the endpoint does not exist on the panel
    std::optional<nlohmann::ordered_json> body;  // the reply object
    std::optional<QString> base;                 // the base that answered

    static PanelResponse makeFailed() { return PanelResponse{true, false, std::nullopt, std::nullopt}; }
    static PanelResponse makeNotFound() { return PanelResponse{false, true, std::nullopt, std::nullopt}; }

    // body["data"] when it is an object.
    std::optional<nlohmann::ordered_json> data() const {
        if (!body || !body->is_object()) return std::nullopt;
        const auto it = body->find("data");
        if (it == body->end() || !it->is_object()) return std::nullopt;
        return *it;
    }
};
