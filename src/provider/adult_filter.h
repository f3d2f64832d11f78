#pragma once
// Adult content as the parental lock and the home shelves see it: category
// and item names matched against one fixed pattern. Safe on any thread.

#include "provider/catalog.h"

#include <QString>
#include <QStringView>

#include <vector>

// The lower-cased name holds "xxx", "adult" or "porn", or the name matches the
// adult pattern.
bool isAdultName(QStringView name);
// One of the listed words standing alone, or 18 with a plus sign beside it.
bool isAdultText(QStringView text);
// isAdultName of the first category with that id; false when there is none.
bool isAdultCategory(const std::vector<Category> &categories, QStringView id);
