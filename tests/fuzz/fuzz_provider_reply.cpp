// The provider's other replies: the login reply with its Date header, a
// stream's refusal text, list addresses and HTTP dates.

#include "fuzz_input.h"
#include "provider/stream_status.h"
#include "provider/xtream_client.h"
#include "provider/xtream_http_date.h"
#include "provider/xtream_login.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const FuzzChoice in = fuzzChoice(data, size);
    const QByteArray &bytes = in.rest;
    switch (in.pick % 4) {
    case 0: {
        // The header is the text up to the first newline, the body the rest.
        const qsizetype nl = bytes.indexOf('\n');
        const QByteArray date = nl < 0 ? QByteArray() : bytes.left(nl);
        const QByteArray body = nl < 0 ? bytes : bytes.mid(nl + 1);
        (void)XtreamClient::authFromReply(body, date, 1767225600);
        (void)XtreamClient::authFromReply(body, date, -9223372036854775807LL);
        break;
    }
    case 1: (void)serverNotice(QString::fromUtf8(bytes)); break;
    case 2: (void)XtreamLogin::fromUrl(QString::fromUtf8(bytes)); break;
    default:
        if (const auto ms = parseHttpDate(QString::fromLatin1(bytes))) (void)formatHttpDate(*ms);
        break;
    }
    return 0;
}
