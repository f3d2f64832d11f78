#pragma once
// Runs a callback once after the next frame and asks for that frame, so it
// runs soon even when nothing else changes (moving the focus or scrolling once
// a new layout exists).

#include <QObject>
#include <functional>

class QQuickItem;

void afterFrame(QQuickItem *view, std::function<void()> fn);
