/*
 * Prints engine notes to the log and, as a separate step for callers, shortens addresses found
 * inside a text.
 */
#include "player/player_log.h"

#include <QDebug>
#include <QRegularExpression>

void playerNote(const QString &text) { qInfo().noquote() << "[player]" << text; }

QString redactAddresses(const QString &text) {
    // Group 1 is the scheme, group 2 the host with any port, and group 3 whatever follows up to
    // the next space. The first two are kept; a non-empty third becomes "/…", so host:80/a/b ends
    // as host:80/….
    static const QRegularExpression url(QStringLiteral("([A-Za-z][A-Za-z0-9+.\\-]*://)(?:[^\\s/?#@]*@)?([^\\s/?#]*)([^\\s]*)"));
    QString out;
    qsizetype last = 0;
    auto it = url.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += m.captured(1) + m.captured(2);
        if (!m.captured(3).isEmpty()) out += QStringLiteral("/…");
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}
