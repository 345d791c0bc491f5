// The waiting page resource: a web archive whose HTML root part shows one
// picture, an animated 200 x 200 GIF that repeats without end, carried in
// base64 and referenced by cid:.
#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

std::string decodeBase64(std::string_view text) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (const char c : text) {
        const auto index = kAlphabet.find(c);
        if (index == std::string_view::npos)
            continue; // line breaks, padding
        value = (value << 6) | static_cast<unsigned>(index);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xFF));
        }
    }
    return out;
}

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

TEST(WaitPage, IsAWebArchiveOfAPageAndItsAnimatedPicture) {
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

    const std::vector<Part> parts = splitMultipart(archive, boundary);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(headerValue(parts[0].headers, "Content-Type: "),
              "text/html; charset=\"windows-1252\"");
    EXPECT_EQ(headerValue(parts[1].headers, "Content-Type: "), "image/gif");
    EXPECT_EQ(headerValue(parts[1].headers, "Content-Transfer-Encoding: "), "base64");

    // The page shows the picture once, by its Content-ID.
    std::string contentId = headerValue(parts[1].headers, "Content-ID: <");
    ASSERT_FALSE(contentId.empty());
    contentId.pop_back();
    const std::string reference = "src=\"cid:" + contentId + "\"";
    const auto first = parts[0].body.find(reference);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(parts[0].body.find(reference, first + 1), std::string::npos);
    EXPECT_EQ(parts[0].body.find("<img"), parts[0].body.rfind("<img"));

    // GIF89a, 200 x 200, NETSCAPE2.0 loop count 0 (for ever), several frames.
    const std::string gif = decodeBase64(parts[1].body);
    ASSERT_GT(gif.size(), 13u);
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    const auto u16 = [&](std::size_t at) {
        return static_cast<unsigned char>(gif[at]) | (static_cast<unsigned char>(gif[at + 1]) << 8);
    };
    EXPECT_EQ(u16(6), 200);
    EXPECT_EQ(u16(8), 200);
    const auto loop = gif.find("NETSCAPE2.0");
    ASSERT_NE(loop, std::string::npos);
    EXPECT_EQ(gif.substr(loop + 11, 5), std::string("\x03\x01\x00\x00\x00", 5));
    std::size_t frames = 0;
    for (auto at = gif.find("\x21\xF9\x04"); at != std::string::npos;
         at = gif.find("\x21\xF9\x04", at + 1))
        ++frames;
    EXPECT_GT(frames, 1u);
    EXPECT_EQ(gif.back(), '\x3B'); // trailer: the picture is whole
}

} // namespace
