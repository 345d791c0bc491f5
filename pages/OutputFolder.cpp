#include "pages/OutputFolder.h"

#include "pages/StepResult.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder's path as the reasons show it: in double quotes, without its
// trailing "/".
std::string quoted(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return "the output folder \"" + path + "\" ";
}

// The most names tried for one input; past them the destination is taken
// to be full of this user's folders of that name.
constexpr int kMostNames = 1000;

} // namespace

std::string MakeNewOutputFolder(const std::string& folder, std::string& failure) {
    failure.clear();
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    for (int n = 1; n <= kMostNames; ++n) {
        const std::string name = n == 1 ? base : base + " (" + std::to_string(n) + ")";
        if (::mkdir(name.c_str(), 0755) == 0)
            return name + "/";
        if (errno != EEXIST)
            break;
        // Taken: its own name is looked at, never followed.
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0)
            continue; // gone again meanwhile: the next name
        if (S_ISLNK(st.st_mode)) {
            failure = quoted(name) + kOutputFolderIsLink;
            return {};
        }
        if (st.st_uid != ::geteuid()) {
            failure = quoted(name) + kOutputFolderOfAnotherUser;
            return {};
        }
    }
    failure = CannotWriteTo(base);
    return {};
}
