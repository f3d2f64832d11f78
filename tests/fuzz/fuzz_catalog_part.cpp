// A provider's catalogue part: parsed whole and streamed, and the cut rows it
// gives read back as a cache file.

#include "fuzz_input.h"
#include "provider/catalog.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const FuzzChoice in = fuzzChoice(data, size);
    const CatalogPart part = kCatalogParts[in.pick % kCatalogParts.size()];
    const auto whole = parseCatalogPart(part, in.rest);
    QByteArray streamed;
    const CutRowsSink sink = [&streamed](const char *d, qsizetype n) {
        streamed.append(d, n);
        return true;
    };
    const auto piecewise = parseCatalogPart(part, QByteArray(in.rest.constData(), in.rest.size()), sink);
    if (bool(whole) != bool(piecewise)) std::abort();
    if (!whole) return 0;
    if (streamed != whole->cacheBytes) std::abort();
    // What we would write must read back, with the same items.
    const QByteArray file = "{\"at\":1,\"items\":" + whole->cacheBytes + "}";
    const auto cached = parseCatalogCacheFile(part, file);
    if (!cached || catalogItemsToJson(cached->items) != catalogItemsToJson(whole->items)) std::abort();
    return 0;
}
