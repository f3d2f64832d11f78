// A partner's brand description and its signature, as downloaded and as stored.

#include "fuzz_input.h"
#include "panel/brand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzApplication();
    const FuzzChoice in = fuzzChoice(data, size);
    // The test key of the loopback peers is not needed: a signature that does
    // not verify must simply be refused.
    static const BrandKey key{QStringLiteral("GC51RwzsKksxI1LrS5EvFpV_z19IGFTTsA1vVhV8yeA"),
                              QStringLiteral("_92rbT3-CG5NCiy_zv2MgWbNybBVJGa06mL6VSGsLzc")};
    const QString code = QStringLiteral("acme");
    if (in.pick % 2) {
        (void)Brand::parse(code, in.rest);
    } else {
        const qsizetype nl = in.rest.indexOf('\n');
        const QByteArray sig = nl < 0 ? QByteArray() : in.rest.left(nl);
        const QByteArray json = nl < 0 ? in.rest : in.rest.mid(nl + 1);
        (void)brandSignatureOk(json, QString::fromLatin1(sig), key);
        (void)brandFromStored(code, QString::fromUtf8(json), QString::fromLatin1(sig), key);
    }
    return 0;
}
