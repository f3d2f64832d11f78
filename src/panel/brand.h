#pragma once
// Partner branding: a small signed JSON description (name, tagline, accent
// colour, logo) published per partner code. Accepted only when its ECDSA P-256
// signature verifies against the key built into the app and its content passes
// every check; otherwise the standard brand stays.

#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

struct Brand {
    QString code;     // as requested, not lower-cased
    QString name;     // 1 to 24 code units
    QString tagline;  // at most 160 code units
    std::optional<quint32> dot;      // 0xFFRRGGBB; none when absent or too dark
    std::optional<QByteArray> logo;  // PNG, JPEG or WebP

    static Brand standard();
    bool isStandard() const { return *this == standard(); }
    bool operator==(const Brand &) const = default;

    // The brand of a description, or none when any rule refuses it.
    static std::optional<Brand> parse(const QString &code, const QByteArray &bytes);
    static QString clean(const QString &text, int n);
    static bool isImage(const QByteArray &bytes);

    static constexpr int maxLogoChars = 286720;
    static constexpr qint64 maxDescriptionBytes = 409600;
    // A signature is 88 characters of Base64; anything far longer is no signature.
    static constexpr qint64 maxSignatureBytes = 4096;
};

// (Not an aggregate: GCC 12 mishandles aggregate temporaries inside coroutines.)
struct BrandResult {
    BrandResult() {}
    std::optional<Brand> brand;
    std::optional<QByteArray> json;  // the description exactly as received
    std::optional<QString> sig;
    bool isEmpty() const { return !brand && !json && !sig; }
};

// The signature key: x and y of a P-256 point, 43 characters of unpadded base64url each.
struct BrandKey {
    QString x;
    QString y;
    static BrandKey build();
};

// Where descriptions are fetched from and with which key they are checked.
// Tests point it at a loopback server with a key of their own.
class BrandSource {
public:
    BrandSource();  // the build's address (empty: no fetching) and key
    QString address;
    BrandKey key;
    std::optional<QSslConfiguration> ssl;
    qint64 deadlineMs = 5000;  // both requests together
};

bool brandSignatureOk(const QByteArray &bytes, const QString &signature);
bool brandSignatureOk(const QByteArray &bytes, const QString &signature, const BrandKey &key);

// Never fails; the empty result for every failure. Makes no request when the
// address is empty or the code is not 1 to 20 ASCII letters and digits.
QCoro::Task<BrandResult> fetchBrand(QString code, BrandSource source = BrandSource());

// The stored brand after a fresh verification, or none.
std::optional<Brand> brandFromStored(const QString &code, const QString &json, const QString &signature);
std::optional<Brand> brandFromStored(const QString &code, const QString &json, const QString &signature,
                                     const BrandKey &key);

// The brand in use, process-wide; starts with the standard brand.
class CurrentBrand : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString tagline READ tagline NOTIFY changed)
    Q_PROPERTY(bool hasDot READ hasDot NOTIFY changed)
    Q_PROPERTY(quint32 dot READ dot NOTIFY changed)
    Q_PROPERTY(bool hasLogo READ hasLogo NOTIFY changed)
    Q_PROPERTY(bool standard READ isStandard NOTIFY changed)
public:
    static CurrentBrand &instance();

    const Brand &brand() const { return m_brand; }
    void set(const Brand &brand);
    void reset() { set(Brand::standard()); }

    QString name() const { return m_brand.name; }
    QString tagline() const { return m_brand.tagline; }
    bool hasDot() const { return m_brand.dot.has_value(); }
    quint32 dot() const { return m_brand.dot.value_or(0); }
    bool hasLogo() const { return m_brand.logo.has_value(); }
    QByteArray logo() const { return m_brand.logo.value_or(QByteArray()); }
    bool isStandard() const { return m_brand.isStandard(); }

signals:
    void changed();

private:
    CurrentBrand() : m_brand(Brand::standard()) {}
    Brand m_brand;
};

inline CurrentBrand &currentBrand() { return CurrentBrand::instance(); }
