/*
 * Splits a list address at its first "?" into the server and the two sign-in values of its query.
 */
#include "provider/xtream_login.h"

#include <QStringList>

std::optional<XtreamLogin> XtreamLogin::fromUrl(const QString &listAddress) {
    const qsizetype q = listAddress.indexOf(u'?');
    if (q < 0) return std::nullopt;

    QString username, password;
    bool hasUser = false, hasPass = false;
    const QStringList pieces = listAddress.mid(q + 1).split(u'&');
    for (const QString &piece : pieces) {
        // Cutting at the first "=" keeps later ones in the value: "password=a=b" gives "a=b".
        // Names match in any case, and a repeated name overwrites the earlier value.
        const qsizetype eq = piece.indexOf(u'=');
        if (eq < 0) continue;
        const QString name = piece.left(eq).toLower();
        if (name == u"username") {
            username = piece.mid(eq + 1);
            hasUser = true;
        } else if (name == u"password") {
            password = piece.mid(eq + 1);
            hasPass = true;
        }
    }
    if (!hasUser || !hasPass || username.isEmpty() || password.isEmpty()) return std::nullopt;

    QString server = listAddress.left(q);
    // Only the lower-case file name is the list endpoint; anything else is part of the server.
    if (server.endsWith(u"/get.php")) server.chop(8);
    while (server.endsWith(u'/')) server.chop(1);
    return XtreamLogin{server, username, password};
}
