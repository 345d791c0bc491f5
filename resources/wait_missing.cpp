#include <string_view>
// Stands in until the waiting page is made.
std::string_view WaitPageBytes() {
    return {};
}
