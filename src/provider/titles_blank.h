#pragma once
// The two white-space sets titles and provider rows are read with. Trimming
// takes the wider set (it also strips U+0085); a "\s" in the title patterns is
// the narrower one. Both include the no-break and typographic spaces that
// provider names carry; neither treats any digit or letter as blank.

#include <QChar>
#include <QString>
#include <QStringView>

inline bool isPatternSpace(char16_t c) {
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0xA0) return false;
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

inline bool isTrimSpace(char16_t c) { return c == 0x85 || isPatternSpace(c); }

inline QStringView trimView(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isTrimSpace(s[b].unicode())) ++b;
    while (e > b && isTrimSpace(s[e - 1].unicode())) --e;
    return s.sliced(b, e - b);
}

// Trims without copying when there is nothing to trim.
inline QString trimText(const QString &s) {
    const QStringView v = trimView(s);
    if (v.size() == s.size()) return s;
    return v.toString();
}
