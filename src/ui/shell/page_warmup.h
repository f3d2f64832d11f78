#pragma once
// The first open of a screen would load and compile its QML types (the page's
// and every type it uses) in the turn that makes the page. Once home is shown
// they are compiled ahead, in idle time, one view at a time, and kept.

#include <QList>
#include <QUrl>

class QQmlEngine;

// Starts once per engine, a while after the call; later calls do nothing.
void warmPageViews(QQmlEngine *engine, const QList<QUrl> &views);
