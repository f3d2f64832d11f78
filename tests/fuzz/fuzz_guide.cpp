// Guide replies, read whole and row by row, and the guide's times and texts.

#include "fuzz_input.h"
#include "live/epg.h"
#include "provider/xtream_json.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzApplication();
    int offset = 0;
    // The first four bytes become the offset, copied with memcpy because the input need not be
    // aligned for an int. Six bytes thus give an offset and a two-byte body, while three bytes are
    // all body with offset 0.
    if (size >= 4) {
        std::memcpy(&offset, data, 4);
        data += 4;
        size -= 4;
    }
    const QByteArray body = fuzzBytes(data, size);
    // A fixed moment instead of the real time keeps a run repeatable for the same input.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1767225600);
    for (const EpgItem &item : EpgItem::parseReply(body, offset)) {
        (void)item.progress(now);
        (void)item.minutes();
        (void)catchUpUrl(item, "http://h", "u", "p", "1");
    }
    const Json doc = decodeJsonBytes(body);
    if (doc.is_object() && doc.contains("epg_listings")) (void)nowAndNext(EpgItem::parseList(doc["epg_listings"], offset), now);
    const QString text = QString::fromUtf8(body);
    (void)parseGuideTime(text);
    (void)decodeGuideText(text);
    return 0;
}
