// Real documents: every text element of a top-level paragraph or of a simple
// table reaches the page, in document order, and no style of the page hides it.

#include "tests/document/EngineRun.h"

#include <gtest/gtest.h>
#include <unzip.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using doctest::RunningFlag;

// word/document.xml of a package, read with the archive's own directory.
std::optional<std::string> DocumentXml(const std::filesystem::path& package) {
    std::unique_ptr<void, int (*)(unzFile)> zip(unzOpen64(package.c_str()), unzClose);
    if (!zip || unzLocateFile(zip.get(), "word/document.xml", 0) != UNZ_OK ||
        unzOpenCurrentFile(zip.get()) != UNZ_OK)
        return std::nullopt;
    std::string xml;
    char buffer[1 << 16];
    int n;
    while ((n = unzReadCurrentFile(zip.get(), buffer, sizeof buffer)) > 0)
        xml.append(buffer, static_cast<std::size_t>(n));
    unzCloseCurrentFile(zip.get());
    if (n < 0)
        return std::nullopt;
    return xml;
}

// The texts of the <w:t> elements of the top-level paragraphs and simple tables,
// found with a tag walk of its own. A paragraph that holds another paragraph (a
// text box) and a table that holds another table, a text box or a cell start tag
// with attributes are left out: the engine's byte patterns do not give their text
// in document order.
std::vector<std::string> ExpectedTexts(const std::string& xml) {
    std::vector<std::string> texts;
    std::vector<std::string> unit; // texts of the paragraph or table being read
    bool bad = false;
    int paraDepth = 0;
    int tableDepth = 0;
    std::size_t i = 0;
    auto tagIs = [](std::string_view tag, std::string_view name) {
        return tag.substr(0, name.size()) == name &&
               (tag.size() == name.size() || tag[name.size()] == ' ' || tag[name.size()] == '/' ||
                tag[name.size()] == '\t' || tag[name.size()] == '\r' || tag[name.size()] == '\n');
    };
    while ((i = xml.find('<', i)) != std::string::npos) {
        const std::size_t close = xml.find('>', i);
        if (close == std::string::npos)
            break;
        const std::string_view tag(xml.data() + i + 1, close - i - 1);
        const bool selfClosing = !tag.empty() && tag.back() == '/';
        const bool top = paraDepth == 0 && tableDepth == 0;
        if (tagIs(tag, "w:p") && !selfClosing) {
            if (top) {
                unit.clear();
                bad = false;
            }
            if (paraDepth > 0)
                bad = true;
            ++paraDepth;
        } else if (tag == "/w:p") {
            --paraDepth;
        } else if (tagIs(tag, "w:tbl") && !selfClosing) {
            if (top) {
                unit.clear();
                bad = false;
            } else {
                bad = true;
            }
            ++tableDepth;
        } else if (tag == "/w:tbl") {
            --tableDepth;
        } else if (tagIs(tag, "w:txbxContent") || (tagIs(tag, "w:tc") && tag != "w:tc")) {
            bad = true;
        } else if (tagIs(tag, "w:t") && !selfClosing) {
            const std::size_t end = xml.find("</w:t>", close);
            if (end == std::string::npos)
                break;
            unit.push_back(xml.substr(close + 1, end - close - 1));
            i = end;
            continue;
        }
        if ((tag == "/w:p" || tag == "/w:tbl") && paraDepth == 0 && tableDepth == 0) {
            if (!bad)
                texts.insert(texts.end(), unit.begin(), unit.end());
            unit.clear();
        }
        i = close + 1;
    }
    return texts;
}

// What in the page's runs would hide their text: a "font-size:" of 0 or less,
// or a colour below 3:1 against its background (the run's highlight, else the
// white page). Empty when there is none.
std::string HiddenText(const std::string& page) {
    const std::string open = "<span style=\"";
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
        const std::size_t from = at + open.size();
        const std::size_t end = page.find('"', from);
        if (end == std::string::npos)
            return "unclosed style";
        const std::string style = page.substr(from, end - from);
        auto value = [&](const std::string& name) -> std::optional<std::string> {
            for (std::size_t p = style.find(name); p != std::string::npos;
                 p = style.find(name, p + 1))
                if (p == 0 || style[p - 1] == ';') {
                    const std::size_t v = p + name.size();
                    return style.substr(v, style.find(';', v) - v);
                }
            return std::nullopt;
        };
        if (const auto size = value("font-size:"); size && std::atoi(size->c_str()) <= 0)
            return "font-size:" + *size;
        if (const auto colour = value("color:")) {
            const auto highlight = value("background-color:");
            const long background = highlight ? reference::backgroundColour(*highlight) : 0xffffff;
            const long text = colour->size() == 6 ? std::strtol(colour->c_str(), nullptr, 16) : -1;
            if (text < 0 || background < 0 || reference::contrast(text, background) < 3.0)
                return "color:" + *colour + " at " + std::to_string(at);
        }
    }
    return {};
}

TEST(Corpus, TextsOfParagraphsAndSimpleTablesReachThePageInOrder) {
    const auto corpus = testutil::corpusDir();
    if (!corpus)
        GTEST_SKIP() << "no corpus folder";
    RunningFlag running;
    std::size_t documents = 0;
    std::size_t checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(*corpus)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".docx" && ext != ".dotx")
            continue;
        const auto xml = DocumentXml(entry.path());
        if (!xml)
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        doctest::OpenDoc d(*xml);
        ASSERT_TRUE(d.opened);
        // A sound document is never taken for a damaged one.
        EXPECT_FALSE(d.doc.Damaged());
        d.doc.ScanMarkers();
        d.doc.RemoveTableInnerMarkers();
        d.doc.ExtractItems();
        d.doc.WriteHtml(d.dir.path() / "output.html");
        const std::string page = testutil::readFile(d.dir.path() / "output.html");
        EXPECT_EQ(HiddenText(page), "");
        std::size_t at = 0;
        for (const std::string& text : ExpectedTexts(*xml)) {
            // The page writes no text "###" outside tables: that is the
            // paragraph-end mark.
            if (text.empty() || text == "###")
                continue;
            const std::size_t found = page.find(text, at);
            ASSERT_NE(found, std::string::npos) << "text missing or out of order: " << text;
            at = found + text.size();
            ++checked;
        }
        ++documents;
    }
    RecordProperty("documents", static_cast<int>(documents));
    RecordProperty("texts", static_cast<int>(checked));
    EXPECT_GT(documents, 0u);
    EXPECT_GT(checked, 0u);
}

} // namespace
