#pragma once
// The salvage step: the one road from the wizard's workers into the package
// salvage.

#include <string>

namespace platform {
class ProgressTarget;
} // namespace platform

// Salvages the damaged input into `damagedFolder` and the skeleton package into
// `skeletonFolder` (both exist already and end with "/") with one Zip that
// reports progress to `page` (null: no progress). The skeleton is unpacked
// whatever the first extraction returned. True only when both extractions
// succeeded; an archive that cannot be opened (a missing input, an empty
// skeleton path) makes it false. A stop is no failure. Shows and logs nothing.
bool UnpackPackages(const std::string& damagedFile, const std::string& skeletonPackage,
                    const std::string& damagedFolder, const std::string& skeletonFolder,
                    platform::ProgressTarget* page);
