/*
 * Unpacks ZIP archives with minizip into a folder and checks XML files with xmllint run through
 * std::system. unpackSkeleton writes the embedded skeleton resource to a file beside the folder
 * and hands it to unpackArchive, which walks the entries one by one, creates folders, and writes
 * each file after reading it whole. haveXmllint uses the same shell and should be checked before
 * wellFormed, whose false cannot tell a malformed file from a missing tool.
 */
#include "tests/rebuild/PackageFiles.h"

#include "resources/Resources.h"
#include "tests/common/TempDir.h"

#include <minizip/unzip.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace fs = std::filesystem;

namespace rebuildtest {
namespace {

// Deleter for the minizip handle, so the archive is closed on every return path of unpackArchive.
struct UnzCloser {
    void operator()(void* zip) const { unzClose(zip); }
};

// A stored name that stays inside the folder: relative, no "..", no empty name.
bool SafeName(std::string_view name) {
    // Both slash kinds count as absolute here, so a name starting with either is refused before it
    // is joined to the folder.
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    const fs::path path(name);
    // Iterating a path yields its components: "a/../b" holds a ".." component and fails, while
    // "a..b" is one component and passes.
    for (const fs::path& part : path)
        if (part == "..")
            return false;
    return true;
}

} // namespace

bool unpackArchive(const fs::path& archive, const fs::path& folder) {
    std::unique_ptr<void, UnzCloser> zip(unzOpen64(archive.c_str()));
    if (!zip)
        return false;
    // The walk goes on while the reader reports UNZ_OK and returns true once it reports anything
    // else.
    for (int step = unzGoToFirstFile(zip.get()); step == UNZ_OK;
         step = unzGoToNextFile(zip.get())) {
        unz_file_info64 info{};
        char name[1024] = {};
        if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK ||
            !SafeName(name))
            return false;
        const fs::path target = folder / name;
        std::error_code ec;
        // SafeName has already refused the empty name, so back() is valid; a trailing slash marks
        // a directory entry, and errors from creating it are ignored through ec.
        if (std::string_view(name).back() == '/') {
            fs::create_directories(target, ec);
            continue;
        }
        // A file's folder is created here too, since an archive need not list its folders as
        // entries.
        fs::create_directories(target.parent_path(), ec);
        if (unzOpenCurrentFile(zip.get()) != UNZ_OK)
            return false;
        std::string bytes;
        char buffer[65536];
        int count = 0;
        // Reads 64 KiB at a time; a negative count is a read error and ends the loop.
        while ((count = unzReadCurrentFile(zip.get(), buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(count));
        // The close reports a CRC mismatch once the entry has been read through, which is how a
        // damaged entry makes the whole unpack fail.
        if (unzCloseCurrentFile(zip.get()) != UNZ_OK || count < 0)
            return false;
        testutil::writeFile(target, bytes);
    }
    return true;
}

bool unpackSkeleton(const fs::path& folder) {
    // The archive sits beside the folder: a folder "out/pkg" gives "out/pkg.dotx".
    const fs::path archive = folder.string() + ".dotx";
    testutil::writeFile(archive, GetRawResource(IDR_SKELETON_PACKAGE));
    return unpackArchive(archive, folder);
}

bool haveXmllint() {
    // Exit status 0 of the shell's command -v means xmllint was found on the path.
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

bool wellFormed(const fs::path& file) {
    // The path is single-quoted for the shell and xmllint's messages are discarded, so only the
    // exit status counts.
    const std::string command = "xmllint --noout '" + file.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

} // namespace rebuildtest
