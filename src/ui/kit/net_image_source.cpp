/*
 * Turns an address into an image source, giving an empty URL unless it parses as http or https
 * with a host.
 */
#include "ui/kit/net_image_source.h"

#include "session/image_cache.h"

NetImageSource *NetImageSource::create(QQmlEngine *, QJSEngine *) { return new NetImageSource; }

bool NetImageSource::isFetchable(const QString &url) {
    if (!url.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) return false;
    const QUrl u(url);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QUrl NetImageSource::sourceFor(const QString &url) {
    if (!isFetchable(url)) return {};
    return diskOrNetworkImage(url);
}
