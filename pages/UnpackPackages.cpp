#include "pages/UnpackPackages.h"

#include "salvage/Zip.h"

bool UnpackPackages(const std::string& damagedFile, const std::string& skeletonPackage,
                    const std::string& damagedFolder, const std::string& skeletonFolder,
                    platform::ProgressTarget* page) {
    Zip zip; // one object for both archives; each Extract scans only its own
    zip.m_hProgressWnd = page;
    const bool damagedOk = static_cast<bool>(zip.Extract(damagedFile, damagedFolder));
    const bool skeletonOk = static_cast<bool>(zip.Extract(skeletonPackage, skeletonFolder));
    return damagedOk && skeletonOk;
}
