// The waiting page resource: a web archive of one HTML page that shows a
// ring of spokes turning without end, under the policy of every page the
// program writes.
#include "document/PagePolicy.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// The value of header `name` within `headers`, up to the end of its line.
std::string headerValue(std::string_view headers, std::string_view name) {
    const auto at = headers.find(name);
    if (at == std::string_view::npos)
        return {};
    const auto start = at + name.size();
    return std::string(headers.substr(start, headers.find("\r\n", start) - start));
}

struct Part {
    std::string headers;
    std::string body;
};

std::vector<Part> splitMultipart(std::string_view archive, const std::string& boundary) {
    std::vector<Part> parts;
    const std::string delimiter = "\r\n--" + boundary;
    auto at = archive.find(delimiter);
    while (at != std::string_view::npos) {
        const auto start = at + delimiter.size();
        if (archive.substr(start, 2) == "--")
            break; // closing delimiter
        const auto next = archive.find(delimiter, start);
        const std::string_view part = archive.substr(start + 2, next - start - 2);
        const auto split = part.find("\r\n\r\n");
        parts.push_back({std::string(part.substr(0, split)), std::string(part.substr(split + 4))});
        at = next;
    }
    return parts;
}

TEST(WaitPage, IsAWebArchiveOfAnAnimatedPageThatLoadsNothing) {
    const std::string_view archive = GetRawResource(IDR_WAIT_PAGE);
    ASSERT_FALSE(archive.empty());
    const auto headerEnd = archive.find("\r\n\r\n");
    ASSERT_NE(headerEnd, std::string_view::npos);
    const std::string_view headers = archive.substr(0, headerEnd);
    EXPECT_NE(headers.find("MIME-Version: 1.0"), std::string_view::npos);
    EXPECT_NE(headers.find("Content-Type: multipart/related;"), std::string_view::npos);
    std::string boundary = headerValue(headers, "boundary=\"");
    ASSERT_FALSE(boundary.empty());
    boundary.pop_back(); // the closing quote

    // One part, the page: its policy lets it load nothing (no picture, no
    // script), so its style alone draws and turns the twelve spokes.
    const std::vector<Part> parts = splitMultipart(archive, boundary);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(headerValue(parts[0].headers, "Content-Type: "),
              "text/html; charset=\"windows-1252\"");
    const std::string& page = parts[0].body;
    EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                        std::string(kPagePolicy) + "\">"),
              std::string::npos);
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("@keyframes spoke"), std::string::npos);
    EXPECT_NE(page.find("infinite"), std::string::npos);
    std::size_t spokes = 0;
    for (auto at = page.find("<i style="); at != std::string::npos;
         at = page.find("<i style=", at + 1))
        ++spokes;
    EXPECT_EQ(spokes, 12u);
}

} // namespace
