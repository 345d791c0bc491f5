#include "document/Alternatives.h"

#include "document/TagScan.h"

#include <algorithm>

namespace docxml {
namespace {

// A start tag of `name` (given with its "<") at j: the name followed by white
// space, ">" or "/".
bool StartTagAt(std::string_view doc, std::size_t j, std::string_view name) {
    if (!At(doc, j, name) || doc.size() - j <= name.size())
        return false;
    const char c = doc[j + name.size()];
    return IsXmlSpace(c) || c == '>' || c == '/';
}

// One Choice or Fallback of the alternate content being read.
struct Child {
    std::size_t from;
    std::size_t to;
    bool choice;
    bool text; // it holds the end of a text element
};

// One alternate content still open: its children are children[first..].
struct Frame {
    std::size_t first;
    bool inChild = false;
    Child child{};
};

} // namespace

RangeCursor::RangeCursor(const ByteRanges& ranges, std::size_t from) : m_ranges(ranges) {
    m_at = static_cast<std::size_t>(
        std::upper_bound(ranges.begin(), ranges.end(), from,
                         [](std::size_t pos, const auto& range) { return pos < range.second; }) -
        ranges.begin());
}

bool InRanges(const ByteRanges& ranges, std::size_t pos) {
    const auto after =
        std::upper_bound(ranges.begin(), ranges.end(), pos,
                         [](std::size_t p, const auto& range) { return p < range.second; });
    return after != ranges.end() && after->first <= pos;
}

ByteRanges AlternativesLeftOut(std::string_view doc, std::size_t first) {
    ByteRanges out;
    if (first >= doc.size())
        return out;

    std::vector<Frame> frames;
    std::vector<Child> children;
    std::size_t nextGt = 0;
    // Ends the alternate content on top: leaves out every child but the one shown,
    // and tells the one around it whether its child holds text.
    auto close = [&](std::size_t at) {
        Frame& frame = frames.back();
        if (frame.inChild) {
            frame.child.to = at;
            children.push_back(frame.child);
        }
        const auto begin = children.begin() + static_cast<std::ptrdiff_t>(frame.first);
        auto shown =
            std::find_if(begin, children.end(), [](const Child& c) { return c.choice && c.text; });
        if (shown == children.end())
            shown = std::find_if(begin, children.end(), [](const Child& c) { return !c.choice; });
        bool text = false;
        for (auto c = begin; c != children.end(); ++c) {
            text = text || c->text;
            if (shown != children.end() && c != shown)
                out.emplace_back(c->from, c->to);
        }
        children.erase(begin, children.end());
        frames.pop_back();
        if (text && !frames.empty() && frames.back().inChild)
            frames.back().child.text = true;
    };

    ScanLtPolling(doc.data(), first, doc.size(), [&](std::size_t j) {
        if (doc.size() - j < 6)
            return;
        if (doc[j + 1] == '/') {
            if (frames.empty())
                return;
            Frame& top = frames.back();
            if (At(doc, j, "</w:t>")) {
                if (top.inChild)
                    top.child.text = true;
            } else if (doc[j + 2] == 'm' && doc[j + 3] == 'c' && doc[j + 4] == ':') {
                if (At(doc, j, "</mc:AlternateContent>")) {
                    close(j + 22);
                } else if (top.inChild &&
                           (At(doc, j, "</mc:Choice>") || At(doc, j, "</mc:Fallback>"))) {
                    top.child.to = j + (top.child.choice ? 12 : 14);
                    children.push_back(top.child);
                    top.inChild = false;
                }
            }
            return;
        }
        if (doc[j + 1] != 'm' || doc[j + 2] != 'c' || doc[j + 3] != ':')
            return;
        const bool choice = StartTagAt(doc, j, "<mc:Choice");
        if (StartTagAt(doc, j, "<mc:AlternateContent")) {
            if (!IsSelfClosingTag(doc, j, nextGt))
                frames.push_back(Frame{children.size()});
        } else if ((choice || StartTagAt(doc, j, "<mc:Fallback")) && !frames.empty() &&
                   !frames.back().inChild && !IsSelfClosingTag(doc, j, nextGt)) {
            frames.back().inChild = true;
            frames.back().child = Child{j, doc.size(), choice, false};
        }
    });
    // What the end of the bytes left open ends there.
    while (!frames.empty())
        close(doc.size());
    std::sort(out.begin(), out.end());
    // Ranges of nested alternate content lie inside the ranges around them.
    ByteRanges merged;
    for (const auto& range : out) {
        if (!merged.empty() && range.first < merged.back().second)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    return merged;
}

} // namespace docxml
