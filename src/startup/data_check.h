#pragma once

#include <string>
#include <vector>

#include "render/scenery.h"

// The data files the scenery could not read, each named once.
std::vector<std::string> missingDataFiles(const Scenery& scenery);

// Writes one line per missing file to standard error, naming the working
// directory, after flushing what the scenery printed. Returns false if any.
bool reportMissingDataFiles(const Scenery& scenery, const char* program);
