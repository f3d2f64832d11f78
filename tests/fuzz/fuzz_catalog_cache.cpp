// A catalogue cache file as found on disk.

#include "fuzz_input.h"
#include "provider/catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const FuzzChoice in = fuzzChoice(data, size);
    const CatalogPart part = kCatalogParts[in.pick % kCatalogParts.size()];
    if (auto cached = parseCatalogCacheFile(part, in.rest)) (void)catalogItemsToJson(cached->items);
    // The one-row builders read single rows the same way.
    (void)VodItem::fromJson(in.rest).matchKey();
    (void)SeriesItem::fromJson(in.rest);
    (void)LiveStream::fromXtream(in.rest);
    (void)Category::fromJson(in.rest);
    return 0;
}
