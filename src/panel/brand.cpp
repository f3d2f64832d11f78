/*
 * Obtains a signed brand description, verifies it and holds the brand in use. A fetch downloads
 * the JSON and its signature side by side, checks the signature over the bytes as received and
 * parses them only after that; a stored description passes through the same two steps. The
 * signature is ECDSA on P-256 with SHA-256, carried as base64 of the two raw numbers and converted
 * to DER for OpenSSL. Failure at any of these steps yields no brand at all. Setting the current
 * brand signals a change when the value differs.
 */
#include "panel/brand.h"

#include "base/clock.h"
#include "base/http.h"
#include "base/json_guard.h"
#include "panel/panel_crypto.h"
#include "panel/panel_settings.h"
#include "base/reply_fields.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <nlohmann/json.hpp>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>

using nlohmann::ordered_json;

Brand Brand::standard() {
    Brand b;
    // The escapes are the two UTF-8 bytes of "ú". The second one ends at "n" because that is no
    // hex digit; a letter from a to f there would be read as part of it.
    b.name = QString::fromUtf8("q\xc3\xbano");
    return b;
}

// Control characters are removed, not replaced by a space, so a line break between "a" and "b"
// leaves "ab". The limit n counts UTF-16 units and applies after trimming.
QString Brand::clean(const QString &text, int n) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() > 0x1F && c.unicode() != 0x7F) out += c;
    out = out.trimmed();
    return out.size() > n ? out.left(n) : out;
}

bool Brand::isImage(const QByteArray &b) {
    // Twelve bytes cover the longest header tested below, which reads up to index 9.
    if (b.size() < 12) return false;
    // Plain char may be signed, so bytes above 0x7F are compared as unsigned.
    const auto u = [&](int i) { return uchar(b[i]); };
    if (u(0) == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return true;
    if (u(0) == 0xFF && u(1) == 0xD8) return true;
    // WebP is a RIFF container: "RIFF", four bytes of size, then "WEBP".
    return b[0] == 'R' && b[1] == 'I' && b[8] == 'W' && b[9] == 'E';
}

std::optional<Brand> Brand::parse(const QString &code, const QByteArray &bytes) {
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // input.
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = strict.decode(bytes);
    if (strict.hasError()) return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    const ordered_json doc = parseGuardedJson(utf8);
    if (!doc.is_object()) return std::nullopt;

    // A missing key and a value of another type look the same to the caller, which decides whether
    // that is fatal.
    const auto str = [&](const char *key) -> std::optional<QString> {
        const auto it = doc.find(key);
        if (it == doc.end() || !it->is_string()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };

    const auto v = doc.find("v");
    if (v == doc.end() || !v->is_number() || v->get<double>() != 1.0) return std::nullopt;
    const auto c = doc.find("code");
    // The description must name the code it was asked for, letter case aside, so a correctly
    // signed one for another code is refused.
    if (c == doc.end() || jsonTextForm(*c).toLower() != code.toLower()) return std::nullopt;

    Brand b;
    b.code = code;
    const auto name = str("name");
    if (!name) return std::nullopt;
    b.name = clean(*name, 24);
    // A name made up of blanks and control characters is empty after cleaning and counts as
    // missing.
    if (b.name.isEmpty()) return std::nullopt;

    // No logo, or an empty one, is fine, but a logo that is too long, badly encoded or not a known
    // image rejects the whole brand. The length is checked before decoding, in base64 characters.
    if (const auto logo = str("logo_b64"); logo && !logo->isEmpty()) {
        if (logo->size() > maxLogoChars) return std::nullopt;
        const auto raw = decodeStrictBase64(logo->toLatin1());
        if (!raw || !isImage(*raw)) return std::nullopt;
        b.logo = *raw;
    }

    const auto exp = doc.find("exp");
    if (exp != doc.end() && exp->is_number_integer()) {
        // Parsed non-negative integers are unsigned; one beyond qint64 lies in the future.
        const bool huge = exp->is_number_unsigned() && exp->get<quint64>() > quint64(std::numeric_limits<qint64>::max());
        // The huge test comes first because such a value would turn negative as qint64 and look
        // expired. An expiry equal to the current second still passes.
        const bool past = !huge && exp->get<qint64>() < Clock::get().nowSecs();
        if (past) return std::nullopt;
    }

    if (const auto dot = str("dot")) {
        static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
        if (hex.match(*dot).hasMatch()) {
            const quint32 rgb = dot->mid(1).toUInt(nullptr, 16);
            const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, bl = rgb & 0xFF;
            // Weighted brightness from 0 to 1; dark colours are skipped and the default dot stays.
            // "#0000FF" gives 0.07 and "#FF0000" 0.21, both dropped, while "#00FF00" gives 0.72
            // and is kept with full alpha.
            if ((0.2126 * r + 0.7152 * g + 0.0722 * bl) / 255.0 >= 0.25) b.dot = 0xFF000000u | rgb;
        }
    }

    if (const auto tagline = str("tagline")) b.tagline = clean(*tagline, 160);
    return b;
}

BrandKey BrandKey::build() { return BrandKey{brandKeyX(), brandKeyY()}; }

BrandSource::BrandSource() : address(brandAddress()), key(BrandKey::build()) {}

namespace {
// These deleters let unique_ptr release the OpenSSL objects on every early return below.
struct PkeyFree {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
struct SigFree {
    void operator()(ECDSA_SIG *s) const { ECDSA_SIG_free(s); }
};
struct BldFree {
    void operator()(OSSL_PARAM_BLD *b) const { OSSL_PARAM_BLD_free(b); }
};
struct ParamFree {
    void operator()(OSSL_PARAM *p) const { OSSL_PARAM_free(p); }
};
struct PctxFree {
    void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
};

std::optional<QByteArray> coordinate(const QString &text) {
    // 32 bytes are 256 bits, which take 43 base64url characters of 6 bits each when the padding is
    // left off.
    if (text.size() != 43) return std::nullopt;
    auto res = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                             QByteArray::AbortOnBase64DecodingErrors);
    if (!res || res.decoded.size() != 32) return std::nullopt;
    return res.decoded;
}

std::unique_ptr<EVP_PKEY, PkeyFree> publicKey(const BrandKey &key) {
    const auto x = coordinate(key.x);
    const auto y = coordinate(key.y);
    if (!x || !y) return nullptr;
    // The byte 0x04 marks an uncompressed point, followed by x and y: 65 bytes in all.
    const QByteArray point = QByteArray(1, '\x04') + *x + *y;
    std::unique_ptr<OSSL_PARAM_BLD, BldFree> bld(OSSL_PARAM_BLD_new());
    if (!bld || OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point.constData(), size_t(point.size())) != 1)
        return nullptr;
    // The builder holds only pointers to the pushed data until this call copies it, so the point
    // has to live at least this long.
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
    std::unique_ptr<EVP_PKEY_CTX, PctxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
    EVP_PKEY *pkey = nullptr;
    if (EVP_PKEY_fromdata(ctx.get(), &pkey, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) return nullptr;
    return std::unique_ptr<EVP_PKEY, PkeyFree>(pkey);
}
} // namespace

bool brandSignatureOk(const QByteArray &bytes, const QString &signature) {
    return brandSignatureOk(bytes, signature, BrandKey::build());
}

bool brandSignatureOk(const QByteArray &bytes, const QString &signature, const BrandKey &key) {
    const QString trimmed = signature.trimmed();
    for (QChar c : trimmed)
        if (c.unicode() > 0x7F) return false;
    const auto raw = decodeStrictBase64(trimmed.toLatin1());
    // The raw form is r and then s, each 32 bytes, big-endian.
    if (!raw || raw->size() != 64) return false;
    auto pkey = publicKey(key);
    if (!pkey) return false;

    std::unique_ptr<ECDSA_SIG, SigFree> sig(ECDSA_SIG_new());
    BIGNUM *r = BN_bin2bn(reinterpret_cast<const unsigned char *>(raw->constData()), 32, nullptr);
    BIGNUM *s = BN_bin2bn(reinterpret_cast<const unsigned char *>(raw->constData()) + 32, 32, nullptr);
    // On success the signature object takes over r and s, so they are freed by hand only when that
    // did not happen. BN_free accepts null.
    if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    unsigned char *der = nullptr;
    // A null der makes OpenSSL allocate the buffer, which then has to go back through
    // OPENSSL_free.
    const int derLen = i2d_ECDSA_SIG(sig.get(), &der);
    if (derLen <= 0) return false;
    std::unique_ptr<unsigned char, void (*)(unsigned char *)> derOwner(der, [](unsigned char *p) { OPENSSL_free(p); });

    std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
    if (!md || EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, pkey.get()) != 1) return false;
    // The result is 1 for a match, 0 for a mismatch and may be negative on an error, so only 1 is
    // accepted.
    return EVP_DigestVerify(md.get(), der, size_t(derLen), reinterpret_cast<const unsigned char *>(bytes.constData()),
                            size_t(bytes.size())) == 1;
}

std::optional<Brand> brandFromStored(const QString &code, const QString &json, const QString &signature) {
    return brandFromStored(code, json, signature, BrandKey::build());
}

std::optional<Brand> brandFromStored(const QString &code, const QString &json, const QString &signature,
                                     const BrandKey &key) {
    if (code.isEmpty() || json.isEmpty() || signature.isEmpty()) return std::nullopt;
    // The signature covers bytes, so the stored text must encode back to exactly what was signed.
    // Parsing also repeats the expiry check, so a stored brand stops loading once its time is
    // past.
    const QByteArray bytes = json.toUtf8();
    if (!brandSignatureOk(bytes, signature, key)) return std::nullopt;
    return Brand::parse(code, bytes);
}

namespace {
// From 1 to 20 ASCII letters or digits. The code becomes part of a request path, so slashes, dots
// and question marks must not get in.
bool validCode(const QString &code) {
    if (code.isEmpty() || code.size() > 20) return false;
    for (QChar c : code) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))) return false;
    }
    return true;
}

QString signatureText(const HttpResponse &r) {
    const QByteArray charset = charsetOf(r.contentType());
    if (charset == "utf-8" || charset == "utf8") return QString::fromUtf8(r.body);
    return QString::fromLatin1(r.body);
}
} // namespace

QCoro::Task<BrandResult> fetchBrand(QString code, BrandSource source) {
    QString base = source.address.trimmed();
    while (base.endsWith(u'/')) base.chop(1);
    if (base.isEmpty() || !validCode(code)) co_return BrandResult{};

    // One client for this fetch, closed when it ends.
    auto nam = std::make_unique<QNetworkAccessManager>();
    HttpRequest json;
    json.url = QUrl(base + u'/' + code.toLower() + QStringLiteral(".json"));
    json.timeoutMs = source.deadlineMs;
    json.maxBytes = Brand::maxDescriptionBytes;
    json.ssl = source.ssl;
    // The copy carries over the deadline and TLS settings; just the address and the size limit
    // differ.
    HttpRequest sig = json;
    sig.url = QUrl(base + u'/' + code.toLower() + QStringLiteral(".sig"));
    sig.maxBytes = Brand::maxSignatureBytes;

    // Both start now, so their deadlines bound the pair together.
    auto jsonTask = httpFetch(std::move(json), nam.get());
    auto sigTask = httpFetch(std::move(sig), nam.get());
    // Both replies are awaited before either is judged, so neither request is still running on the
    // client when an early return destroys it.
    const HttpResponse jr = co_await std::move(jsonTask);
    const HttpResponse sr = co_await std::move(sigTask);
    if (jr.status != 200 || sr.status != 200 || !jr.ok() || !sr.ok()) co_return BrandResult{};
    if (jr.error != QNetworkReply::NoError || sr.error != QNetworkReply::NoError) co_return BrandResult{};

    const QString sigText = signatureText(sr);
    if (!brandSignatureOk(jr.body, sigText, source.key)) co_return BrandResult{};
    std::optional<Brand> brand = Brand::parse(code, jr.body);
    if (!brand) co_return BrandResult{};
    BrandResult out;
    out.brand = std::move(brand);
    // The body is kept as received, together with its signature text, so that the pair can be
    // verified again later.
    out.json = jr.body;
    out.sig = sigText;
    co_return out;
}

CurrentBrand &CurrentBrand::instance() {
    // Allocated once and never deleted, so no destructor runs during static clean-up at exit.
    static CurrentBrand *brand = new CurrentBrand();
    return *brand;
}

void CurrentBrand::set(const Brand &brand) {
    if (brand == m_brand) return;
    // The new value is stored before the signal, so directly connected slots already read it.
    m_brand = brand;
    emit changed();
}
