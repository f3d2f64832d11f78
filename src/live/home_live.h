#pragma once
// The live channels that the panel chose for the home screen, found in the
// grouped live catalogue by a loose form of their names. Adult channels are
// always left out. Main loop only.

#include "live/live_build.h"
#include "provider/catalog.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// At most 20 groups, in the order of the panel's names, each once. The index
// behind it is kept per build for the same categories list and tags.
QList<LiveGroupPtr> homeLiveFromPanel(const QStringList &names, const LiveBuildPtr &build,
                                      const CategoryList &categories, const QStringList &tags);

// The name without a leading "[BR]" or "BR:" code, folded, with everything but
// a-z, 0-9 and single spaces removed.
QString homeChannelKey(QStringView name);
