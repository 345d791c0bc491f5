/*
 * Unpacks zip archives into folders with minizip, unpacks the embedded skeleton package the same
 * way, and checks XML with the xmllint command when the shell can find it. packageProblems audits
 * an already unpacked package folder and returns one readable line per fault. It checks
 * letter-case clashes between names, the four required parts, well-formedness, relationship
 * targets and the main-document relationship. It also checks content types and r: id references.
 * An empty list means every check passed.
 */
#include "tests/package/PackageFiles.h"

#include "resources/Resources.h"
#include "tests/common/TempDir.h"

#include <cctype>

#include <minizip/unzip.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string_view>

namespace fs = std::filesystem;

namespace rebuildtest {
namespace {

// Deleter for the archive handle, so every early return in unpackArchive still closes it.
struct UnzCloser {
    void operator()(void* zip) const { unzClose(zip); }
};

// A stored name that stays inside the folder: relative, no "..", no empty name.
bool SafeName(std::string_view name) {
    // The empty check comes first and also guards the later name.back() in unpackArchive. A
    // leading slash or backslash makes the name absolute.
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    // Iterating a path yields its parts, so "word/../../x" is refused at its first "..".
    const fs::path path(name);
    for (const fs::path& part : path)
        if (part == "..")
            return false;
    return true;
}

} // namespace

// Stops with false at the first entry that cannot be read or named safely; entries written before
// it stay on disk. Returns true once the iteration leaves UNZ_OK.
bool unpackArchive(const fs::path& archive, const fs::path& folder) {
    std::unique_ptr<void, UnzCloser> zip(unzOpen64(archive.c_str()));
    if (!zip)
        return false;
    for (int step = unzGoToFirstFile(zip.get()); step == UNZ_OK;
         step = unzGoToNextFile(zip.get())) {
        unz_file_info64 info{};
        // Zero-filled, so the name read into it stays terminated.
        char name[1024] = {};
        if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK ||
            !SafeName(name))
            return false;
        const fs::path target = folder / name;
        std::error_code ec;
        // Names ending in '/' are folder entries: the folder is made and no data is read.
        if (std::string_view(name).back() == '/') {
            fs::create_directories(target, ec);
            continue;
        }
        // Creation errors go into ec and are not checked here.
        fs::create_directories(target.parent_path(), ec);
        if (unzOpenCurrentFile(zip.get()) != UNZ_OK)
            return false;
        std::string bytes;
        char buffer[65536];
        int count = 0;
        // Reads in 64 KiB chunks; 0 ends the entry, and a negative count left after the loop means
        // a read error.
        while ((count = unzReadCurrentFile(zip.get(), buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(count));
        if (unzCloseCurrentFile(zip.get()) != UNZ_OK || count < 0)
            return false;
        testutil::writeFile(target, bytes);
    }
    return true;
}

bool unpackSkeleton(const fs::path& folder) {
    // "Sample Dotx" gets its archive written beside it as "Sample Dotx.dotx", and that archive is
    // then unpacked into the folder.
    const fs::path archive = folder.string() + ".dotx";
    testutil::writeFile(archive, GetRawResource(IDR_SKELETON_PACKAGE));
    return unpackArchive(archive, folder);
}

bool haveXmllint() {
    // Exit status 0 means the shell found the command.
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

bool wellFormed(const fs::path& file) {
    // The path is single-quoted so spaces survive the shell; only exit status 0 counts as
    // well-formed.
    const std::string command = "xmllint --noout '" + file.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

namespace {

std::string lower(std::string text) {
    // The unsigned char cast keeps tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The attributes of every element of this name (double-quoted values, &amp; read).
std::vector<std::map<std::string, std::string>> elements(const std::string& xml,
                                                         const std::string& name) {
    std::vector<std::map<std::string, std::string>> found;
    // The required whitespace after the name keeps "<Relationships>" out when "Relationship" is
    // asked for. Self-closing tags still match, because "/" falls inside [^>]*.
    const std::regex tag("<" + name + "\\s[^>]*>");
    // Only double-quoted values are read, and a repeated attribute keeps its last value.
    const std::regex attribute("([\\w:]+)\\s*=\\s*\"([^\"]*)\"");
    for (auto t = std::sregex_iterator(xml.begin(), xml.end(), tag); t != std::sregex_iterator();
         ++t) {
        std::map<std::string, std::string> values;
        const std::string text = t->str();
        for (auto a = std::sregex_iterator(text.begin(), text.end(), attribute);
             a != std::sregex_iterator(); ++a) {
            std::string value = (*a)[2];
            for (std::size_t at; (at = value.find("&amp;")) != std::string::npos;)
                value.replace(at, 5, "&");
            values[(*a)[1]] = value;
        }
        found.push_back(std::move(values));
    }
    return found;
}

// A name with its %XX escapes read.
std::string percentDecoded(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Only a '%' followed by two hex digits is decoded, so "a%20b" gives "a b" while a
        // trailing "%4" stays as is.
        if (name[i] == '%' && i + 2 < name.size() &&
            std::isxdigit(static_cast<unsigned char>(name[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 2]))) {
            out += static_cast<char>(std::stoi(name.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += name[i];
        }
    }
    return out;
}

// A target resolved against the folder of its source part; empty when it leaves
// the package.
std::string resolve(const std::string& base, std::string target) {
    // The fragment is dropped. A leading "/" makes the target absolute; anything else is joined to
    // base.
    target = target.substr(0, target.find('#'));
    std::vector<std::string> levels;
    std::string path = target.starts_with("/") ? target : base + "/" + target;
    std::size_t at = 0;
    // Using <= with slash capped at size lets the final level be read. For example, base "word"
    // and target "../customXml/item1.xml" give "customXml/item1.xml".
    while (at <= path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string level = path.substr(at, slash - at);
        at = slash + 1;
        if (level.empty() || level == ".")
            continue;
        if (level == "..") {
            // A ".." above the package root yields an empty name, which has() then reports as
            // missing.
            if (levels.empty())
                return {};
            levels.pop_back();
        } else {
            levels.push_back(level);
        }
    }
    std::string out;
    for (const std::string& level : levels)
        out += (out.empty() ? "" : "/") + level;
    return out;
}

} // namespace

std::vector<std::string> packageProblems(const fs::path& folder) {
    std::vector<std::string> problems;
    std::set<std::string> files;
    // Lower-case copies of the names; a failed insert means two parts differ only in letter case.
    std::set<std::string> folded;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::end(it);
         it.increment(ec))
        if (it->is_regular_file()) {
            const std::string name = fs::relative(it->path(), folder).generic_string();
            files.insert(name);
            if (!folded.insert(lower(name)).second)
                problems.push_back(name + ": another part has this name in other letter case");
        }
    // Matches case-insensitively, and also against the percent-decoded form of the name.
    const auto has = [&](const std::string& name) {
        return folded.count(lower(name)) > 0 || folded.count(lower(percentDecoded(name))) > 0;
    };
    // A name that the package holds only in other letter case: a reader that
    // compares names as they stand does not find it.
    const auto otherCase = [&](const std::string& name) {
        return has(name) && !files.count(name) && !files.count(percentDecoded(name));
    };
    // These four parts must be present with exactly this letter case.
    for (const char* needed : {"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                               "word/_rels/document.xml.rels"})
        if (!files.count(needed))
            problems.push_back(std::string("no ") + needed);

    if (haveXmllint()) {
        // One run for all the parts; each part on its own only when that run fails.
        std::string command = "xmllint --noout";
        std::vector<std::string> parts;
        for (const std::string& name : files)
            if (name.ends_with(".xml") || name.ends_with(".rels")) {
                parts.push_back(name);
                command += " '" + (folder / name).string() + "'";
            }
        // When the combined run fails, each part is checked on its own so the faulty ones can be
        // named.
        if (!parts.empty() && std::system((command + " 2>/dev/null").c_str()) != 0)
            for (const std::string& name : parts)
                if (!wellFormed(folder / name))
                    problems.push_back(name + ": not well-formed");
    }

    bool main = false;
    for (const std::string& name : files) {
        // Only .rels files inside a "_rels/" folder describe a source part.
        const std::size_t rels = name.rfind("_rels/");
        if (!name.ends_with(".rels") || rels == std::string::npos)
            continue;
        const std::string base = rels == 0 ? std::string() : name.substr(0, rels - 1);
        // For example, "word/_rels/document.xml.rels" gives base "word" and source "document.xml".
        // "_rels/.rels" gives an empty source, and it is not checked because rels is 0.
        const std::string source =
            (base.empty() ? "" : base + "/") + name.substr(rels + 6, name.size() - rels - 6 - 5);
        if (rels > 0 && !files.count(source))
            problems.push_back(name + ": its part " + source + " is not in the package");
        for (auto& r : elements(testutil::readFile(folder / name), "Relationship")) {
            // External targets such as web addresses are not parts, so they are skipped.
            if (r["TargetMode"] == "External")
                continue;
            const std::string target = resolve(base, r["Target"]);
            if (!has(target))
                problems.push_back(name + ": " + r["Id"] + " names missing " + r["Target"]);
            else if (otherCase(target))
                problems.push_back(name + ": " + r["Id"] + " names " + r["Target"] +
                                   " in other letter case");
            // Set only when the root relationships give the officeDocument type exactly the target
            // "word/document.xml".
            if (name == "_rels/.rels" && r["Type"].ends_with("/officeDocument"))
                main = main || target == "word/document.xml";
        }
    }
    if (!main)
        problems.push_back("_rels/.rels does not name word/document.xml");

    const std::string types = testutil::readFile(folder / "[Content_Types].xml");
    std::set<std::string> overridden, defaults;
    for (auto& o : elements(types, "Override")) {
        // Resolving against "" strips the leading "/", so "/word/document.xml" becomes
        // "word/document.xml".
        const std::string part = resolve("", o["PartName"]);
        overridden.insert(lower(part));
        if (!has(part))
            problems.push_back("[Content_Types].xml: override of missing " + o["PartName"]);
        else if (otherCase(part))
            problems.push_back("[Content_Types].xml: override names " + o["PartName"] +
                               " in other letter case");
    }
    for (auto& d : elements(types, "Default"))
        defaults.insert(lower(d["Extension"]));
    for (const std::string& name : files) {
        const std::size_t dot = name.rfind('.');
        // A name without a dot has the extension "", which only a Default with an empty Extension
        // matches.
        const std::string extension = dot == std::string::npos ? "" : lower(name.substr(dot + 1));
        // Every other part needs either an Override naming it or a Default for its extension,
        // compared in lower case.
        if (name != "[Content_Types].xml" && !overridden.count(lower(name)) &&
            !defaults.count(extension))
            problems.push_back(name + ": no content type");
    }

    // Every part's references by id (prefix "r") are defined by its relationships.
    const std::regex reference("\\sr:[A-Za-z]+=\"([^\"]+)\"");
    for (const std::string& name : files) {
        if (!name.ends_with(".xml") || name == "[Content_Types].xml")
            continue;
        const std::size_t slash = name.rfind('/');
        // A top-level "a.xml" looks for "_rels/a.xml.rels"; "word/a.xml" looks for
        // "word/_rels/a.xml.rels".
        const std::string rels = slash == std::string::npos ? "_rels/" + name + ".rels"
                                                            : name.substr(0, slash) + "/_rels/" +
                                                                  name.substr(slash + 1) + ".rels";
        std::set<std::string> ids;
        for (auto& r : elements(testutil::readFile(folder / rels), "Relationship"))
            ids.insert(r["Id"]);
        const std::string part = testutil::readFile(folder / name);
        // Each r:-prefixed attribute value must be one of that part's relationship Ids.
        for (auto r = std::sregex_iterator(part.begin(), part.end(), reference);
             r != std::sregex_iterator(); ++r)
            if (!ids.count((*r)[1]))
                problems.push_back(name + ": " + r->str() + " is not defined");
    }
    return problems;
}

} // namespace rebuildtest
