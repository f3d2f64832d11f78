// Series and movie detail replies.

#include "fuzz_input.h"
#include "provider/details.h"
#include "provider/xtream_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const Json reply = decodeJsonBytes(fuzzBytes(data, size));
    const SeriesInfo series = SeriesInfo::fromJson(reply);
    // Each episode is looked up again by its own id, so whatever ids the reply yields also pass
    // through find; the results are not compared.
    for (const Season &s : series.seasons)
        for (const Episode &e : s.episodes) (void)series.find(e.id);
    (void)MovieInfo::fromJson(reply);
    (void)detailMinutes(reply);
    (void)jsonText(reply);
    return 0;
}
