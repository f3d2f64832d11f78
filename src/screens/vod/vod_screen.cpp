/*
 * Builds a fading page route carrying the kind to the grid view, and installs it as the shell's
 * `vod` page maker.
 */
#include "screens/vod/vod_screen.h"

#include "ui/kit/route_stack.h"
#include "ui/shell/navigation.h"

Route *makeVodRoute(const QString &kind) {
    return fadeRoute(QUrl(QString::fromLatin1(kVodScreenQml)), {{QStringLiteral("kind"), kind}}, true,
                     QStringLiteral("VodScreen"));
}

void installVodScreens() {
    addPageView(kVodScreenQml);
    shellPages().vod = [](const QString &kind) -> Route * { return makeVodRoute(kind); };
}
