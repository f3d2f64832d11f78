/*
 * Looks texts up by key in tables read once from a JSON resource and fills their placeholders.
 * tables() parses the file on first use into three layers, text() searches them in order for the
 * language in force, and fill() puts the values in. The language and the television flag are
 * file-wide, and their setters emit a signal only on a real change.
 */
#include "ui/kit/ui_strings.h"

#include "panel/panel_settings.h"

#include <QFile>
#include <QHash>
#include <QJSValueIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>

namespace {

using Table = QHash<QString, QHash<QString, QString>>; // language -> key -> text

struct Tables {
    Table phone, first, main;
    QStringList keys;
};

Table readTable(const QJsonObject &obj, QStringList *keys) {
    Table t;
    for (auto lang = obj.begin(); lang != obj.end(); ++lang) {
        const QJsonObject texts = lang.value().toObject();
        auto &dst = t[lang.key()];
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            // The panel's web address is a constant of the build.
            QString value = it.value().toString();
            value.replace(QLatin1String("{panel_site}"), panelWebSite());
            dst.insert(it.key(), value);
            // The three layers share one key list, so a key already met in another layer or
            // language is not appended again.
            if (keys && !keys->contains(it.key())) keys->append(it.key());
        }
    }
    return t;
}

const Tables &tables() {
    // Built on first use and kept for the whole run. If the file cannot be opened the tables stay
    // empty, and text() falls back to the key.
    static const Tables t = [] {
        Tables out;
        QFile file(QStringLiteral(":/quno/text_tables.json"));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("text tables missing from the resources");
            return out;
        }
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        out.phone = readTable(root.value(QLatin1String("phone")).toObject(), &out.keys);
        out.first = readTable(root.value(QLatin1String("first")).toObject(), &out.keys);
        out.main = readTable(root.value(QLatin1String("main")).toObject(), &out.keys);
        return out;
    }();
    return t;
}

// Null means there is no entry. An entry with an empty text is still found, and it ends the search
// in text().
const QString *find(const Table &table, const QString &lang, const QString &key) {
    auto l = table.constFind(lang);
    if (l == table.constEnd()) return nullptr;
    auto k = l->constFind(key);
    return k == l->constEnd() ? nullptr : &*k;
}

QString g_lang = QStringLiteral("pt");
bool g_isTv = false;

QString valueText(const QVariant &v) {
    if (!v.isValid() || v.isNull()) return {};
    return v.toString();
}

} // namespace

Strings &Strings::instance() {
    static Strings *s = new Strings;
    return *s;
}

Strings *Strings::create(QQmlEngine *, QJSEngine *) {
    Strings *s = &instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

QString Strings::lang() { return g_lang; }

void Strings::setLang(const QString &code) {
    if (code == g_lang) return;
    g_lang = code;
    emit instance().langChanged();
}

bool Strings::isTv() { return g_isTv; }

void Strings::setIsTv(bool tv) {
    if (tv == g_isTv) return;
    g_isTv = tv;
    emit instance().isTvChanged();
}

QString Strings::text(const QString &key, const Placeholders &args) {
    const Tables &t = tables();
    const QString *found = nullptr;
    if (!g_isTv) found = find(t.phone, g_lang, key);
    if (!found) found = find(t.first, g_lang, key);
    if (!found) found = find(t.main, g_lang, key);
    // The last resort covers only the main table: with "en" in force, a key missing in English but
    // present in the Portuguese main table gives the Portuguese text, while one present only in
    // the Portuguese phone table gives the key itself.
    if (!found) found = find(t.main, QStringLiteral("pt"), key);
    return fill(found ? *found : key, args);
}

QString Strings::fill(QString text, const Placeholders &args) {
    // Later pairs also see text put in by earlier ones: "{a}" with a = "{b}" and then b = "x" ends
    // as "x", while the reverse order leaves "{b}".
    for (const auto &[name, value] : args)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), valueText(value));
    return text;
}

QStringList Strings::keys() { return tables().keys; }

Placeholders Strings::placeholdersFrom(const QJSValue &args) {
    Placeholders out;
    // Arrays are tested first because a JS array is an object too, and the branch below would take
    // its indices for names.
    if (args.isArray()) {
        const int n = args.property(QStringLiteral("length")).toInt();
        for (int i = 0; i < n; ++i) {
            const QJSValue pair = args.property(quint32(i));
            out.append({pair.property(0).toString(), pair.property(1).toVariant()});
        }
    } else if (args.isObject()) {
        QJSValueIterator it(args);
        while (it.hasNext()) {
            it.next();
            out.append({it.name(), it.value().toVariant()});
        }
    }
    // A value that is neither, such as undefined, gives an empty list, and fill() then returns the
    // text unchanged.
    return out;
}

QString tr(const QString &key, const Placeholders &args) { return Strings::text(key, args); }
