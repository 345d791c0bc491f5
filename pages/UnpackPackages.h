#pragma once
// The salvage step: the one road from the wizard's workers into the package
// salvage, and the two folders in the work folder that it fills.

#include <string>
#include <vector>

namespace platform {
class ProgressTarget;
} // namespace platform

// Salvages the damaged input into `damagedFolder` and the skeleton package into
// `skeletonFolder` (both exist already and end with "/") with one Zip that
// reports progress to `page` (null: no progress). The skeleton is unpacked
// whatever the first extraction returned. True only when both extractions
// succeeded; an archive that cannot be opened (a missing input, an empty
// skeleton path) makes it false. A stop is no failure. Shows and logs nothing.
// `noSpace`, when given, is set to whether either extraction ended because the
// work folder's file system had no room left. `documentWhole` (may be null)
// receives false when the input's "word/document.xml" was written from data
// that could not be read whole (cut short, not inflated whole, a CRC-32 that
// does not match), true otherwise, also when there is no such document.
// `notWhole` (may be null) receives the paths (relative to `damagedFolder`,
// "/" between levels, in entry order) of the input's files written from data
// that could not be read whole in that sense.
bool UnpackPackages(const std::string& damagedFile, const std::string& skeletonPackage,
                    const std::string& damagedFolder, const std::string& skeletonFolder,
                    platform::ProgressTarget* page, bool* noSpace = nullptr,
                    bool* documentWhole = nullptr, std::vector<std::string>* notWhole = nullptr);

struct SalvageFolders {
    std::string input;    // the input's subfolder, named like the input file, ending with "/"
    std::string skeleton; // "Sample Dotx/"
};

// The name of the input's subfolder of the work folder: the input's file name
// (with its extension), unless that is a name the program gives something
// else in the work folder ("Sample Dotx", "Sample.Dotx", "temp.mht",
// "tmpWord.htm", "Rec_Dotx", compared without regard to case) or empty; then
// the name followed by " (input)", which no such name ends with.
std::string InputFolderName(const std::string& inputFile);

// Makes the salvage's two folders in `workFolder` (ending with "/"), the
// input's first (an existing folder is no error; a symbolic link in a
// folder's place is removed, never followed, and a fresh folder made), and
// empties them: whatever an earlier file left there (the work folder stays
// after a Standard preview whose salvage failed) must not pass for this
// file's. Whether the input's subfolder could be made is for the caller to
// test (platform::isRealFolder).
SalvageFolders MakeSalvageFolders(const std::string& workFolder, const std::string& inputFile);
