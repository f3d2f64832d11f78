#pragma once
// Argument maps built from key, value pairs without a braced list (a braced
// list inside a coroutine body breaks under GCC 12, see base/tasks.h).

#include "player/player_types.h"

#include <QVariantMap>

inline void argMapInto(QVariantMap &) {}
template <typename V, typename... Rest>
void argMapInto(QVariantMap &map, const QString &key, const V &value, const Rest &...rest) {
    map.insert(key, QVariant::fromValue(value));
    argMapInto(map, rest...);
}
template <typename... Args>
QVariantMap argMap(const Args &...args) {
    QVariantMap map;
    argMapInto(map, args...);
    return map;
}

inline Playlist singlePlaylist(const Media &media) {
    Playlist p;
    p.medias.append(media);
    return p;
}
