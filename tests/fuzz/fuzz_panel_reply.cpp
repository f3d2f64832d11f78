// The panel's reply bodies: decoded by their character set, then read as the
// device's data, the featured titles and an error answer.

#include "fuzz_input.h"
#include "base/json_guard.h"
#include "panel/panel_client.h"
#include "panel/panel_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const FuzzChoice in = fuzzChoice(data, size);
    static const QByteArray types[] = {"application/json", "application/json; charset=utf-8",
                                       "text/plain; charset=iso-8859-1", "text/html; charset=us-ascii", ""};
    const auto text = decodePanelText(in.rest, types[in.pick % std::size(types)]);
    if (!text) return 0;
    const auto body = parseGuardedJson(text->toUtf8());
    const PanelData panel = PanelData::fromJson(body.contains("data") ? body["data"] : body);
    (void)panel.decide(QStringLiteral("1"));
    (void)PanelData::errorCode(body);
    const TmdbFeatured featured = TmdbFeatured::fromJson(body);
    (void)featured.toJson().dump();
    return 0;
}
