// The app log's stored queue and the stack traces it reads.

#include "fuzz_input.h"
#include "base/app_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzApplication();
    const FuzzChoice in = fuzzChoice(data, size);
    const QString text = QString::fromUtf8(in.rest);
    // An odd first byte restores the text as the stored queue and then adds an entry on top of it;
    // an even one sends the same text through the stack trace and cleaning functions.
    if (in.pick % 2) {
        AppLog log;
        log.attach([](const QString &) {}, text);
        log.add(AppLogKind::App, text.left(400), std::nullopt, QStringLiteral("fuzz"));
    } else {
        const StackTrace trace = StackTrace::parse(text);
        (void)AppLog::whereFrom(trace);
        (void)AppLog::cleanFixed(text);
    }
    return 0;
}
