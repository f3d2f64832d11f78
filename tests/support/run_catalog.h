#pragma once
// The catalogue the run command's local peers serve, which the first
// sign-in benchmark also loads.

#include "support/catalog_gen.h"

inline CatalogSizes runCommandSizes() { return {3200, 40, 24000, 30, 450, 18, 1}; }
