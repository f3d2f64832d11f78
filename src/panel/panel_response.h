#pragma once
// The outcome of one reseller panel call.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Not an aggregate: the GCC 12 rule in base/tasks.h.
struct PanelResponse {
    PanelResponse() = default;
    PanelResponse(const PanelResponse &) = default;
    PanelResponse(PanelResponse &&) = default;
    PanelResponse &operator=(const PanelResponse &) = default;
    PanelResponse &operator=(PanelResponse &&) = default;

    bool failed = false;    // no base gave a usable answer, or a server error ended the call
    bool notFound = false;  // the endpoint does not exist on the panel
    std::optional<nlohmann::ordered_json> body;  // the reply object
    std::optional<QString> base;                 // the base that answered

    static PanelResponse makeFailed() {
        PanelResponse r;
        r.failed = true;
        return r;
    }
    static PanelResponse makeNotFound() {
        PanelResponse r;
        r.notFound = true;
        return r;
    }

    // body["data"] when it is an object.
    std::optional<nlohmann::ordered_json> data() const {
        if (!body || !body->is_object()) return std::nullopt;
        const auto it = body->find("data");
        if (it == body->end() || !it->is_object()) return std::nullopt;
        return *it;
    }
};
