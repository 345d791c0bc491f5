/*
 * Maps a resource id to its compiled-in bytes; unknown ids give an empty view.
 */
#include "resources/Resources.h"

std::string_view SkeletonPackageBytes();
std::string_view WaitPageBytes();

std::string_view GetRawResource(int id) {
    switch (id) {
    case IDR_SKELETON_PACKAGE:
        return SkeletonPackageBytes();
    case IDR_WAIT_PAGE:
        return WaitPageBytes();
    default:
        return {};
    }
}
