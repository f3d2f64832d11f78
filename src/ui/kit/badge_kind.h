#pragma once
// The three looks of V2Badge. The first stands on yellow, the second on a dark
// veil (over artwork and video), the third on a light one (detail meta rows).

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace BadgeKind {
Q_NAMESPACE
QML_ELEMENT
enum Kind { Live, Glass, Outline };
Q_ENUM_NS(Kind)
} // namespace BadgeKind
