#include <string_view>
// Stands in until the skeleton package is built.
std::string_view SkeletonPackageBytes() {
    return {};
}
