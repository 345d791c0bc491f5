/*
 * Finds text in WordprocessingML by scanning its raw bytes for a w:t element with content, not by
 * parsing. DocumentHoldsText reads the whole file into memory and passes it to HoldsText,
 * answering true when the file cannot be opened or the buffer cannot be allocated.
 */
#include "pages/DocumentText.h"

#include "platform/File.h"

#include <exception>

bool HoldsText(std::string_view xml) {
    constexpr std::string_view kOpen = "<w:t";
    for (std::size_t at = xml.find(kOpen); at != std::string_view::npos;
         at = xml.find(kOpen, at + kOpen.size())) {
        const std::size_t after = at + kOpen.size();
        // "<w:t" ends the input, so no element with content can follow.
        if (after >= xml.size())
            return false;
        // Not <w:tbl>, <w:tc>, <w:tab/> and the other names that start so.
        const char c = xml[after];
        if (c != '>' && c != '/' && c != ' ' && c != '\t' && c != '\r' && c != '\n')
            continue;
        const std::size_t close = xml.find('>', after);
        if (close == std::string_view::npos)
            return false;
        // close is at least after, so close - 1 never underflows.
        if (xml[close - 1] == '/')
            continue; // <w:t/>
        // The content runs to the next tag, normally </w:t>.
        const std::size_t next = xml.find('<', close + 1);
        // For "<w:t>a</w:t>", close is 4 and next is 6, which is more than 5, so the result is
        // true; "<w:t></w:t>" gives next 5 and the search goes on.
        if ((next == std::string_view::npos ? xml.size() : next) > close + 1)
            return true;
    }
    return false;
}

bool DocumentHoldsText(const std::string& path) {
    platform::File file;
    if (!file.open(path, platform::File::Mode::Read))
        return true;
    try {
        std::string bytes(static_cast<std::size_t>(file.length()), '\0');
        const std::size_t got = file.read(bytes.data(), bytes.size());
        // A short read leaves only the bytes actually read.
        bytes.resize(got);
        return HoldsText(bytes);
    } catch (const std::exception&) { // no memory for it
        return true;
    }
}
