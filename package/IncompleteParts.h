#pragma once
// The parts of a rebuilt package that came from salvaged data that could not be
// read whole (a picture or a font cut short, say): the package may keep them,
// since a cut picture still shows its top, but never as if they were whole.

#include <filesystem>
#include <string>
#include <vector>

// Of the salvaged files `notWhole` (paths relative to salvagedFolder, "/" between
// levels), those that the rebuild moved into the package at packageFolder: no
// longer in salvagedFolder, and a file of that name (in any letter case) in the
// package. word/document.xml, which the rebuild writes anew, is never one. Their
// names as the package has them, in the order of `notWhole`.
std::vector<std::string> IncompletePackageParts(const std::filesystem::path& salvagedFolder,
                                                const std::filesystem::path& packageFolder,
                                                const std::vector<std::string>& notWhole);
