#include "tests/document/Reference.h"

#include "app/App.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>

namespace reference {
namespace {

bool running() {
    return GetApp().m_bProcessRunning.load() != 0;
}

// Bytes [pos, pos + n) of the document; shorter at its end (then it never matches).
std::string window(const std::string& doc, long long pos, long long n) {
    if (pos < 0 || pos >= (long long)doc.size())
        return {};
    return doc.substr(pos, n);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A text element's end tag at q: "</w:t", white space, ">".
bool textEndAt(const std::string& doc, long long q) {
    if (window(doc, q, 5) != "</w:t")
        return false;
    long long k = q + 5;
    while (k < (long long)doc.size() && isSpace(doc[k]))
        ++k;
    return k < (long long)doc.size() && doc[k] == '>';
}

// Where the comment, processing instruction or CDATA section at doc[q] ends,
// when it ends before limit; 0 otherwise.
long long markupEndAt(const std::string& doc, long long q, long long limit) {
    const std::pair<std::string, std::string> kinds[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    for (const auto& [open, close] : kinds) {
        if (window(doc, q, (long long)open.size()) != open)
            continue;
        const size_t at = doc.find(close, q + open.size());
        return at != std::string::npos && (long long)(at + close.size()) <= limit
                   ? (long long)(at + close.size())
                   : 0;
    }
    return 0;
}

bool paraStart(const std::string& w12) {
    return w12.size() == 12 && w12.compare(0, 4, "<w:p") == 0 &&
           (isSpace(w12[4]) || w12[4] == '>' || w12[4] == '/');
}

// Whether the tag whose "<" is at pos ends in "/>" (looking up to its ">" or the
// next "<").
bool selfClosing(const std::string& doc, long long pos) {
    for (long long k = pos + 1; k < (long long)doc.size(); ++k) {
        if (doc[k] == '>')
            return doc[k - 1] == '/';
        if (doc[k] == '<')
            return false;
    }
    return false;
}

// A run's tab at the window: "<w:tab" or "<w:ptab" followed by "/", ">" or a blank.
bool tabTag(const std::string& w8) {
    for (const std::string name : {"<w:tab", "<w:ptab"})
        if (w8.size() > name.size() && w8.compare(0, name.size(), name) == 0) {
            const char c = w8[name.size()];
            return c == '/' || c == '>' || isSpace(c);
        }
    return false;
}

// The alternatives of each mc:AlternateContent that the page leaves out: all but
// the first Choice that holds a "</w:t>", else all but the Fallback; nothing when
// there is neither. What the bytes leave open ends at their end.
std::vector<std::pair<long long, long long>> leftOut(const std::string& doc) {
    struct Child {
        long long from, to;
        bool choice, text;
    };
    struct Frame {
        std::vector<Child> children;
        bool inChild = false;
        Child child{};
    };
    std::vector<Frame> frames;
    std::vector<std::pair<long long, long long>> out;
    const long long L = doc.size();
    auto startTag = [&](long long i, const std::string& name) {
        const std::string w = window(doc, i, name.size() + 1);
        return w.size() == name.size() + 1 && w.compare(0, name.size(), name) == 0 &&
               (isSpace(w.back()) || w.back() == '>' || w.back() == '/');
    };
    auto close = [&](long long at) {
        Frame f = frames.back();
        frames.pop_back();
        if (f.inChild) {
            f.child.to = at;
            f.children.push_back(f.child);
        }
        int shown = -1;
        for (int k = (int)f.children.size() - 1; k >= 0; --k)
            if (f.children[k].choice && f.children[k].text)
                shown = k;
        if (shown < 0)
            for (int k = (int)f.children.size() - 1; k >= 0; --k)
                if (!f.children[k].choice)
                    shown = k;
        bool text = false;
        for (int k = 0; k < (int)f.children.size(); ++k) {
            text = text || f.children[k].text;
            if (shown >= 0 && k != shown)
                out.push_back({f.children[k].from, f.children[k].to});
        }
        if (text && !frames.empty() && frames.back().inChild)
            frames.back().child.text = true;
    };
    for (long long i = 0; i < L; ++i) {
        if (!running())
            break;
        if (doc[i] != '<' || L - i < 6)
            continue;
        if (startTag(i, "<mc:AlternateContent")) {
            if (!selfClosing(doc, i))
                frames.push_back({});
        } else if ((startTag(i, "<mc:Choice") || startTag(i, "<mc:Fallback")) && !frames.empty() &&
                   !frames.back().inChild && !selfClosing(doc, i)) {
            frames.back().inChild = true;
            frames.back().child = {i, L, startTag(i, "<mc:Choice"), false};
        } else if (!frames.empty() && window(doc, i, 22) == "</mc:AlternateContent>") {
            close(i + 22);
        } else if (!frames.empty() && frames.back().inChild &&
                   (window(doc, i, 12) == "</mc:Choice>" ||
                    window(doc, i, 14) == "</mc:Fallback>")) {
            Frame& f = frames.back();
            f.child.to = i + (f.child.choice ? 12 : 14);
            f.children.push_back(f.child);
            f.inChild = false;
        } else if (!frames.empty() && frames.back().inChild && window(doc, i, 6) == "</w:t>") {
            frames.back().child.text = true;
        }
    }
    while (!frames.empty())
        close(L);
    return out;
}

bool rowStart(const std::string& w13) {
    return w13.size() == 13 && w13.compare(0, 5, "<w:tr") == 0 &&
           (isSpace(w13[5]) || w13[5] == '>');
}

// The bytes read into a zeroed buffer, widened up to the first zero byte.
std::string readText(const std::string& doc, long long pos, long long n) {
    std::string s = window(doc, pos, n);
    const auto nul = s.find('\0');
    return nul == std::string::npos ? s : s.substr(0, nul);
}

// CString::Find / Mid semantics of the value rule, cut to 128 bytes.
std::string valueOf(const std::string& text, long long pos) {
    long long open = (long long)text.find('"', pos + 1);
    if (open == (long long)std::string::npos)
        open = -1;
    long long close = (long long)text.find('"', open + 1);
    if (close == (long long)std::string::npos)
        close = -1;
    const long long count = close - open - 1;
    std::string v = count <= 0 ? std::string() : text.substr(open + 1, count);
    return v.substr(0, 128);
}

int halve(const std::string& v) {
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || (v[i] >= 9 && v[i] <= 13)))
        ++i;
    int sign = 1;
    if (i < v.size() && (v[i] == '-' || v[i] == '+'))
        sign = v[i++] == '-' ? -1 : 1;
    long long n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        n = n * 10 + (v[i] - '0');
        if (n > 1LL << 40)
            n = 1LL << 40;
    }
    n *= sign;
    if (n > INT_MAX)
        n = INT_MAX;
    if (n < INT_MIN)
        n = INT_MIN;
    return (int)(n / 2);
}

// A run that states nothing: what an empty run-properties block gives.
void stateNothing(Item& props) {
    props.font = props.lang = "Default";
    props.color = props.themeColor = props.themeShade = props.highlight = props.underline = "NULL";
    props.size = 0;
    props.italic = props.bold = props.underlined = false;
}

int hexDigit(char c) {
    const std::string digits = "0123456789abcdef";
    const auto at = digits.find(char(std::tolower((unsigned char)c)));
    return at == std::string::npos ? -1 : int(at);
}

// Three or six hex digits as a colour; -1 otherwise.
long hexColour(const std::string& v) {
    if (v.size() != 3 && v.size() != 6)
        return -1;
    long rgb = 0;
    for (char c : v) {
        if (hexDigit(c) < 0)
            return -1;
        rgb = v.size() == 6 ? rgb * 16 + hexDigit(c) : rgb * 256 + hexDigit(c) * 17;
    }
    return rgb;
}

double luminance(long rgb) {
    auto lin = [](long v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(rgb >> 16 & 255) + 0.7152 * lin(rgb >> 8 & 255) + 0.0722 * lin(rgb & 255);
}

// The length of a UTF-8 character at doc[i] (0: none), read byte by byte.
int utf8At(const std::string& doc, long long i) {
    auto at = [&](long long k) { return k < (long long)doc.size() ? (unsigned char)doc[k] : 0u; };
    const unsigned c = at(i);
    int length = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        lo = c == 0xE0 ? 0xA0 : 0x80;
        hi = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        lo = c == 0xF0 ? 0x90 : 0x80;
        hi = c == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (at(i + 1) < lo || at(i + 1) > hi)
        return 0;
    for (int k = 2; k < length; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    return length;
}

size_t referenceAt(const std::string& t, size_t i);

// The length of one character of content at doc[i] (not '<' or '&'): 0 for a
// control byte, bytes that are not UTF-8 or the document's end.
int charAt(const std::string& doc, long long i) {
    if (i >= (long long)doc.size())
        return 0;
    const unsigned char c = doc[i];
    if (c >= 0x80)
        return utf8At(doc, i);
    return c < 0x20 && !isSpace(char(c)) ? 0 : 1;
}

// The end of a name at doc[k] (k when there is none).
long long nameEnd(const std::string& doc, long long k) {
    const long long first = k;
    while (k < (long long)doc.size()) {
        const unsigned char c = doc[k];
        if (c >= 0x80 && utf8At(doc, k) > 0) {
            k += utf8At(doc, k);
            continue;
        }
        const bool start = std::isalpha(c) || c == '_' || c == ':';
        const bool more = start || std::isdigit(c) || c == '.' || c == '-';
        if (c < 0x80 && (k == first ? start : more)) {
            ++k;
            continue;
        }
        break;
    }
    return k;
}

// The length of a whole tag at doc[i] (a '<'): "<!" and "<?" count as one byte,
// other tags must be a name, then name="value" or name='value' attributes after
// white space, then ">" or "/>" (an end tag: name, white space, ">"). 0: no tag.
long long tagAt(const std::string& doc, long long i) {
    const long long n = doc.size();
    auto at = [&](long long k) { return k < n ? (unsigned char)doc[k] : 0u; };
    auto spaces = [&](long long k) {
        while (k < n && isSpace(doc[k]))
            ++k;
        return k;
    };
    long long k = i + 1;
    if (at(k) == '!' || at(k) == '?')
        return 1;
    const bool end = at(k) == '/';
    if (end)
        ++k;
    if (nameEnd(doc, k) == k)
        return 0;
    k = nameEnd(doc, k);
    if (end) {
        k = spaces(k);
        return at(k) == '>' ? k + 1 - i : 0;
    }
    while (true) {
        const long long s = spaces(k);
        if (at(s) == '>')
            return s + 1 - i;
        if (at(s) == '/')
            return at(s + 1) == '>' ? s + 2 - i : 0;
        if (s == k || nameEnd(doc, s) == s)
            return 0;
        k = spaces(nameEnd(doc, s));
        if (at(k) != '=')
            return 0;
        k = spaces(k + 1);
        const unsigned q = at(k);
        if (q != '"' && q != '\'')
            return 0;
        ++k;
        while (true) {
            if (k >= n)
                return 0;
            if (at(k) == q)
                break;
            long long len = at(k) == '<'   ? 0
                            : at(k) == '&' ? (long long)referenceAt(doc, k)
                                           : charAt(doc, k);
            if (len == 0)
                return 0;
            k += len;
        }
        ++k;
    }
}

// The first position in [from, to) where doc, read as XML content from `from`,
// is no XML: a control byte other than tab, line feed and carriage return, bytes
// that are not UTF-8; with markup, an "&" that begins no reference, a "<" that
// begins no whole tag. A character or tag that begins before `to` may end after it.
long long damageFrom(const std::string& doc, long long from, long long to, bool markup = true) {
    long long i = from;
    while (i < to) {
        const char c = doc[i];
        const long long len = c == '<' && markup   ? tagAt(doc, i)
                              : c == '&' && markup ? (long long)referenceAt(doc, i)
                                                   : charAt(doc, i);
        if (len == 0)
            return i;
        i += len;
    }
    return to;
}

// The length of "&name;", "&#digits;" or "&#xhex;" at t[i] with at most 32
// characters between "&" and ";"; 0 when there is none.
size_t referenceAt(const std::string& t, size_t i) {
    const size_t semi = t.find(';', i + 1);
    if (semi == std::string::npos || semi - i - 1 == 0 || semi - i - 1 > 32)
        return 0;
    const std::string body = t.substr(i + 1, semi - i - 1);
    auto all = [&](size_t from, auto pred) {
        if (from >= body.size())
            return false;
        for (size_t k = from; k < body.size(); ++k)
            if (!pred((unsigned char)body[k]))
                return false;
        return true;
    };
    bool ok;
    if (body[0] == '#')
        ok = body.size() > 1 && body[1] == 'x' ? all(2, [](int c) { return std::isxdigit(c) != 0; })
                                               : all(1, [](int c) { return c >= '0' && c <= '9'; });
    else
        ok = (std::isalpha((unsigned char)body[0]) || body[0] == '_' || body[0] == ':') &&
             all(0, [](int c) {
                 return std::isalnum(c) || c == '_' || c == ':' || c == '.' || c == '-';
             });
    return ok ? body.size() + 2 : 0;
}

// A text element's XML content as page text.
std::string pageText(const std::string& t, bool cdata = false) {
    std::string out;
    size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '<' && !cdata) {
            size_t e;
            if (t.compare(i, 4, "<!--") == 0 && (e = t.find("-->", i + 4)) != std::string::npos) {
                i = e + 3;
                continue;
            }
            if (t.compare(i, 9, "<![CDATA[") == 0 &&
                (e = t.find("]]>", i + 9)) != std::string::npos) {
                out += pageText(t.substr(i + 9, e - i - 9), true);
                i = e + 3;
                continue;
            }
            if (t.compare(i, 2, "<?") == 0 && (e = t.find("?>", i + 2)) != std::string::npos) {
                i = e + 2;
                continue;
            }
        }
        if (c == '&' && !cdata && referenceAt(t, i) > 0) {
            out += t.substr(i, referenceAt(t, i));
            i += referenceAt(t, i);
            continue;
        }
        out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
        ++i;
    }
    return out;
}

bool safeFont(const std::string& f) {
    if (f.empty())
        return false;
    for (unsigned char c : f)
        if (!(c >= 0x80 || std::isalnum(c) || c == ' ' || c == '-' || c == ','))
            return false;
    return true;
}

bool safeHighlight(const std::string& h) {
    static const char* const names[] = {
        "black",   "blue",       "cyan",     "green",     "magenta",   "red",
        "yellow",  "white",      "darkblue", "darkcyan",  "darkgreen", "darkmagenta",
        "darkred", "darkyellow", "darkgray", "lightgray", "none"};
    std::string lower = h;
    for (char& c : lower)
        c = char(std::tolower((unsigned char)c));
    for (const char* name : names)
        if (lower == name)
            return true;
    if (h.size() != 6)
        return false;
    for (unsigned char c : h)
        if (!std::isxdigit(c))
            return false;
    return true;
}

const std::string kTabGap = "<span style=\"white-space:pre;padding-left:0.5em\">\t</span>";

struct Engine {
    const std::string& doc;
    testutil::RecordingProgressTarget& target;
    std::vector<Marker> markers;
    std::vector<std::pair<char, int>> rowMarks, cellMarks, cellParaMarks;
    std::vector<Item> items;
    Item props; // the run properties (text, paraEnd, inTable, row, cell unused)
    Item item;
    int nRow = 0, nCell = 0;
    // The bytes that paragraphs and tables read: the document, or the document
    // up to the damage that cuts the one being read.
    std::string cut;
    const std::string* d = &doc;
    std::vector<std::pair<long long, long long>> skipped; // alternatives left out

    bool isLeftOut(long long pos) const {
        for (const auto& [from, to] : skipped)
            if (pos >= from && pos < to)
                return true;
        return false;
    }
    bool selfClosingAt(const Marker& m) const {
        return m.name == "ParaStart" && selfClosing(doc, m.pos);
    }
    // The marker of a paragraph's own end, counting the paragraphs nested in it
    // (-1: none, or a self-closing paragraph).
    long long ownEnd(long long i) const {
        if (selfClosingAt(markers[i]))
            return -1;
        int depth = 0;
        for (long long k = i + 1; k < (long long)markers.size(); ++k) {
            if (markers[k].name == "ParaStart" && !selfClosingAt(markers[k]))
                ++depth;
            else if (markers[k].name == "ParaEnd" && depth-- == 0)
                return k;
        }
        return -1;
    }

    bool damaged() const {
        return damageFrom(doc, 0, (long long)doc.size()) < (long long)doc.size() ||
               doc.find("</w:document>") == std::string::npos;
    }
    long long tagOf(const Marker& m) const {
        return m.pos + (m.name == "ParaEnd"      ? 12
                        : m.name == "TableStart" ? 18
                        : m.name == "TableEnd"   ? 25
                                                 : 0);
    }
    void readUpTo(long long limit) {
        cut = doc.substr(0, limit);
        d = &cut;
    }
    void readAll() { d = &doc; }

    void paraEnd(bool inTable) {
        item.font = item.color = item.themeColor = item.themeShade = "###";
        item.highlight = item.underline = item.lang = item.text = item.align = "###";
        item.size = 9999;
        item.italic = item.bold = item.underlined = item.numbered = item.breakBefore = false;
        item.tabBefore = false;
        item.inTable = inTable;
        item.paraEnd = true;
        items.push_back(item);
    }

    void send(unsigned m, std::uintptr_t w, std::intptr_t l) { target.sendMessage(m, w, l); }

    void scan() {
        const long long L = doc.size();
        send(WM_PROGRESS_SETRANGE, 0, L);
        send(WM_PROGRESS_SETPOS, 0, 0);
        for (long long i = 0; i < L; ++i) {
            if (!running())
                break;
            const std::string w1 = window(doc, i, 12), w2 = window(doc, i + 12, 6),
                              w3 = window(doc, i + 18, 7), w4 = window(doc, i + 25, 8);
            if (i % 100 == 1)
                send(WM_PROGRESS_SETPOS, i, 0);
            if (paraStart(w1))
                markers.push_back({"ParaStart", (int)i});
            if (w2 == "</w:p>")
                markers.push_back({"ParaEnd", (int)i});
            if (w3 == "<w:tbl>")
                markers.push_back({"TableStart", (int)i});
            if (w4 == "</w:tbl>")
                markers.push_back({"TableEnd", (int)i});
        }
    }

    void removeInner() {
        send(WM_PROGRESS_SETRANGE, 0, 100);
        send(WM_PROGRESS_SETPOS, 0, 0);
        for (size_t i = 0; i + 1 < markers.size(); ++i) {
            if (!running())
                break;
            if (markers[i].name == "TableStart")
                while (markers[i + 1].name != "TableEnd" && i + 1 != markers.size() - 1)
                    markers.erase(markers.begin() + i + 1);
        }
    }

    void extract() {
        send(WM_PROGRESS_SETRANGE, 0, 100);
        send(WM_PROGRESS_SETPOS, 0, 0);
        const long long n = markers.size();
        const long long L = doc.size();
        const bool isDamaged = damaged();
        skipped = leftOut(doc);
        std::vector<long long> ends(n, -1);
        for (long long i = 0; i < n; ++i)
            if (markers[i].name == "ParaStart")
                ends[i] = ownEnd(i);
        long long k = 0;
        for (long long i = 0; i < n; ++i) {
            if (!running())
                break;
            const bool last = i + 1 == n;
            if (last && !isDamaged)
                break;
            const Marker m = markers[i];
            const Marker* next = last ? nullptr : &markers[i + 1];
            if (m.name != "ParaEnd" && isLeftOut(tagOf(m)))
                continue;
            // A self-closing paragraph that another paragraph's end follows.
            const bool emptyInside = selfClosingAt(m) && next && next->name == "ParaEnd" &&
                                     std::count(ends.begin(), ends.end(), i + 1) > 0;
            if (m.name == "ParaStart" && ends[i] > i + 1) {
                ++k;
                if (next->name == "ParaEnd")
                    send(WM_PROGRESS_SETPOS, k * 100 / n, 0);
                const long long end = tagOf(markers[ends[i]]) + 6;
                // The paragraphs and tables nested in it are holes.
                std::vector<std::pair<long long, long long>> holes;
                for (long long c = i + 1; c < ends[i];) {
                    if (markers[c].name == "ParaStart" && !selfClosingAt(markers[c]) &&
                        ends[c] >= 0 && ends[c] < ends[i]) {
                        holes.push_back({tagOf(markers[c]), tagOf(markers[ends[c]]) + 6});
                        c = ends[c] + 1;
                    } else if (markers[c].name == "TableStart" &&
                               markers[c + 1].name == "TableEnd") {
                        holes.push_back({tagOf(markers[c]), tagOf(markers[c + 1]) + 8});
                        c += 2;
                    } else {
                        ++c;
                    }
                }
                // Up to the first garbage outside the holes.
                long long limit = end;
                long long from = m.pos;
                for (size_t h = 0; h <= holes.size() && limit == end; ++h) {
                    const long long to = h < holes.size() ? holes[h].first : end;
                    if (from < to && damageFrom(doc, from, to, false) < to)
                        limit = damageFrom(doc, from, to, false);
                    if (h < holes.size())
                        from = holes[h].second;
                }
                readUpTo(limit);
                numbering(m.pos, std::min(tagOf(*next), limit));
                paragraph(m.pos, limit == end ? markers[ends[i]].pos : limit, holes);
                readAll();
                paraEnd(false);
            } else if (m.name == "ParaStart" && emptyInside) {
                ++k;
                send(WM_PROGRESS_SETPOS, k * 100 / n, 0);
                paraEnd(false);
            } else if (m.name == "ParaStart") {
                ++k;
                // A paragraph that the damage cut and that kept no text element
                // gives no paragraph end.
                bool kept = true;
                if (next && next->name == "ParaEnd") {
                    send(WM_PROGRESS_SETPOS, k * 100 / n, 0);
                    const long long end = tagOf(*next) + 6;
                    const long long dmg = damageFrom(doc, m.pos, end, false);
                    if (dmg == end) {
                        numbering(m.pos, next->pos);
                        const size_t before = items.size();
                        // Markup in a text element makes it a cut paragraph.
                        if (paragraph(m.pos, next->pos))
                            kept = items.size() > before;
                    } else {
                        kept = cutParagraph(m.pos, dmg);
                    }
                } else if (isDamaged) {
                    const long long following = next ? tagOf(*next) : L;
                    if (following >= damageFrom(doc, m.pos, L))
                        kept = cutParagraph(m.pos, damageFrom(doc, m.pos, following, false));
                }
                if (kept)
                    paraEnd(false);
            }
            props.numbered = false;
            if (m.name == "TableStart") {
                item.inTable = true;
                ++k;
                if (next && next->name == "TableEnd")
                    send(WM_PROGRESS_SETPOS, k * 100 / n, 0);
                // The table's own "</w:tbl>": the first one before any garbage
                // where as many "</w:tbl>" as "<w:tbl>" were met from its own.
                const long long tag = tagOf(m);
                const long long garbage = damageFrom(doc, tag, L, false);
                long long own = -1;
                int open = 0;
                for (long long a = tag; a < garbage && own < 0; ++a) {
                    if (window(doc, a, 7) == "<w:tbl>")
                        ++open;
                    if (window(doc, a, 8) == "</w:tbl>" && --open == 0)
                        own = a;
                }
                // What the table took: the markers before it are its.
                long long after = garbage;
                if (own >= 0) {
                    table(m.pos, own - 25, false);
                    after = own + 8;
                } else {
                    readUpTo(garbage);
                    table(m.pos, garbage, true);
                    readAll();
                }
                item.inTable = false;
                nRow = nCell = 0;
                item.row = item.cell = 0;
                while (i + 1 < n && tagOf(markers[i + 1]) < after)
                    ++i;
            }
        }
    }

    // True when the paragraph kept a text element.
    bool cutParagraph(long long start, long long limit) {
        const size_t before = items.size();
        readUpTo(limit);
        numbering(start, limit);
        paragraph(start, limit);
        readAll();
        return items.size() > before;
    }

    void numbering(long long p, long long q) {
        long long s = 0, e = 0;
        for (long long i = p; i <= q; ++i) {
            if (!running())
                return;
            if (window(*d, i, 9) == "<w:numPr>")
                s = i;
            if (window(*d, i + 9, 10) == "</w:numPr>")
                e = i;
            if (s != e)
                props.numbered = true;
        }
    }

    void block(const std::string& b) {
        auto find = [&](const char* pat) { return (long long)b.find(pat); };
        auto val = [&](const char* pat, const char* absent) {
            const long long at = find(pat);
            return at < 0 ? std::string(absent) : valueOf(b, at);
        };
        props.font = val("w:rFonts w:ascii=", "Default");
        props.size = find("<w:sz w:val=") >= 0 ? halve(valueOf(b, find("<w:sz w:val="))) : 0;
        props.color = val("<w:color w:val=", "NULL");
        props.themeColor = val("w:themeColor=", "NULL");
        props.themeShade = val("w:themeShade=", "NULL");
        props.highlight = val("<w:highlight w:val=", "NULL");
        props.underline = val("<w:u w:val=", "NULL");
        props.underlined = find("<w:u w:val=") >= 0;
        props.lang = val(" <w:lang w:val=", "Default");
        props.bold = find("<w:b/>") >= 0;
        props.italic = find("<w:i/>") >= 0;
    }

    // True when markup inside a text element cut the paragraph: a "<" in an
    // open text element that begins neither its end tag nor a comment,
    // processing instruction or CDATA section ending before end + 8, or a hole.
    bool paragraph(long long start, long long end,
                   const std::vector<std::pair<long long, long long>>& holes = {}) {
        const long long firstHole = holes.empty() ? end : std::min(end, holes.front().first);
        const std::string para = readText(*d, start, firstHole - start);
        const long long jc = (long long)para.find("<w:jc w:val=");
        props.align = jc < 0 ? "NULL" : valueOf(para, jc);
        // Every run starts with nothing stated; only a block inside a run formats it.
        stateNothing(props);
        bool inRun = false;
        bool lineBreak = false; // a line break in a run since the last text element
        bool tab = false;       // a tab in a run since the last text element
        // The tags that the walk passes over: those in the holes and in the
        // alternatives left out.
        auto over = [&](long long q) {
            for (const auto& [from, to] : holes)
                if (q >= from && q < to)
                    return true;
            return isLeftOut(q);
        };
        long long s = 0, e = 0, ts = 0, te = 0;
        const long long walkEnd = std::min((long long)d->size(), end + 8);
        long long skipTo = 0; // the end of a comment or the like inside the text
        // Whether the text element's content at q (checked once the tags up to
        // q's window are taken) holds markup other than its end tag.
        auto cutAt = [&](long long q) {
            if (ts == 0 || q <= ts || q >= walkEnd || q + 4 >= (long long)d->size())
                return false;
            if (std::any_of(holes.begin(), holes.end(),
                            [&](const auto& h) { return q >= h.first && q < h.second; }))
                return true;
            if (q < skipTo || (*d)[q] != '<' || textEndAt(*d, q))
                return false;
            skipTo = markupEndAt(*d, q, walkEnd);
            return skipTo == 0;
        };
        for (long long a = start; a <= end + 2; ++a) {
            if (!running())
                return false;
            if (a > end) {
                if (cutAt(a + 5))
                    return true;
                continue;
            }
            if (window(*d, a, 7) == "<w:rPr>" && !over(a))
                s = a;
            if (window(*d, a + 7, 8) == "</w:rPr>" && !over(a + 7))
                e = a;
            if (e - s >= 1) {
                // No "<w:rPr>" seen (s still 0): no block.
                if (s != 0 && inRun)
                    block(readText(*d, s + 7, e - s));
                s = e = 0;
            }
            // Run tags, in the window at a+5.
            const std::string r = over(a + 5) ? std::string() : window(*d, a + 5, 6);
            if (r == "</w:r>" || r == "<w:r/>") {
                stateNothing(props);
                inRun = false;
            } else if (r.size() >= 5 && r.compare(0, 4, "<w:r") == 0 &&
                       (r[4] == '>' || isSpace(r[4]))) {
                stateNothing(props);
                inRun = true;
            }
            const std::string w = over(a) ? std::string() : window(*d, a, 5);
            const std::string b = over(a) ? std::string() : window(*d, a, 6);
            if (inRun && !over(a) && tabTag(window(*d, a, 8)))
                tab = true;
            if (inRun && b.size() == 6 && (b.starts_with("<w:br") || b.starts_with("<w:cr")) &&
                (b[5] == '/' || b[5] == '>' || isSpace(b[5])))
                lineBreak = true;
            if (w.size() == 5 && w.compare(0, 4, "<w:t") == 0 && (w[4] == '>' || w[4] == ' '))
                ts = a;
            if (ts != 0 && a + 5 >= skipTo && textEndAt(*d, a + 5) && !over(a + 5))
                te = a;
            if (ts != 0 && te == ts) // an empty text element
                ts = te = 0;
            if (te - ts >= 1) {
                if (ts != 0) {
                    // The text follows the start tag's ">" (quoted values passed over).
                    long long from = ts + 5;
                    if ((*d)[ts + 4] == ' ') {
                        char quote = 0;
                        from = te + 5;
                        for (long long k = ts + 4; k < te + 5; ++k) {
                            const char c = (*d)[k];
                            if (quote) {
                                quote = c == quote ? 0 : quote;
                            } else if (c == '"' || c == '\'') {
                                quote = c;
                            } else if (c == '>') {
                                from = k + 1;
                                break;
                            }
                        }
                    }
                    Item it = props;
                    it.text = readText(*d, from, te + 5 - from);
                    it.paraEnd = false;
                    it.breakBefore = lineBreak;
                    lineBreak = false;
                    it.tabBefore = tab;
                    tab = false;
                    it.inTable = item.inTable;
                    it.row = item.row;
                    it.cell = item.cell;
                    item = it;
                    items.push_back(item);
                }
                ts = te = 0;
            }
            if (cutAt(a + 5))
                return true;
        }
        return false;
    }

    // The tables open at each position p of doc in [from, to]: "<w:tbl>" tags
    // that begin in [from, p) less the "</w:tbl>" tags there (none before from).
    struct OpenTables {
        long long from;
        std::vector<int> open;
        int operator()(long long p) const {
            return p < from || p - from >= (long long)open.size() ? 0 : open[p - from];
        }
    };
    OpenTables openTables(long long from, long long to) const {
        OpenTables t{from, {}};
        int depth = 0;
        for (long long p = from; p <= to; ++p) {
            t.open.push_back(depth);
            if (window(*d, p, 7) == "<w:tbl>")
                ++depth;
            if (window(*d, p, 8) == "</w:tbl>")
                --depth;
        }
        return t;
    }

    // The rows of the table itself (one table open), the cells of the row itself
    // (none open from the row's start); the paragraphs of a cell at any depth.
    void table(long long start, long long end, bool cutTable) {
        const OpenTables openAt = openTables(start + 18, end + 5 + 13);
        for (long long a = start; a <= end + 5; ++a) {
            if (!running())
                break;
            if (rowStart(window(*d, a, 13)) && openAt(a) == 1)
                rowMarks.push_back({'S', (int)a});
            if (window(*d, a + 13, 7) == "</w:tr>" && openAt(a + 13) == 1)
                rowMarks.push_back({'E', (int)a});
        }
        for (size_t i = 0; i < rowMarks.size(); ++i) {
            if (!running())
                break;
            if (rowMarks[i].first != 'S')
                continue;
            const bool whole = i + 1 < rowMarks.size() && rowMarks[i + 1].first == 'E';
            // The last row of a cut table without its end: the cells before the cut.
            const bool cutRow = i + 1 == rowMarks.size() && cutTable;
            if (whole || cutRow) {
                item.row = ++nRow;
                const long long rowEnd = whole ? rowMarks[i + 1].second : end;
                const OpenTables inRowAt = openTables(rowMarks[i].second, rowEnd + 6);
                for (long long a = rowMarks[i].second; a <= rowEnd; ++a) {
                    if (!running())
                        break;
                    if (window(*d, a, 6) == "<w:tc>" && inRowAt(a) == 0)
                        cellMarks.push_back({'S', (int)a});
                    if (window(*d, a + 6, 7) == "</w:tc>" && inRowAt(a + 6) == 0)
                        cellMarks.push_back({'E', (int)a});
                }
                cells(cutRow, end);
            }
            cellMarks.clear();
            nCell = 0;
        }
        rowMarks.clear();
        cellMarks.clear();
    }

    // The own end of each paragraph start of a cell as paragraphs nest: a start
    // directly followed by an end outside other paragraphs pairs with it; else a
    // self-closing paragraph is never open (-2 when an end follows it, -1 else)
    // and the latest paragraph still open takes each end. -1: no end.
    std::vector<long long> cellParaEnds() const {
        const long long n = cellParaMarks.size();
        std::vector<long long> ends(n, -1);
        std::vector<long long> open;
        for (long long j = 0; j < n; ++j) {
            const bool endNext = j + 1 < n && cellParaMarks[j + 1].first == 'E';
            if (cellParaMarks[j].first == 'E') {
                if (!open.empty()) {
                    ends[open.back()] = j;
                    open.pop_back();
                }
            } else if (open.empty() && endNext) {
                ends[j] = j + 1;
                ++j;
            } else if (selfClosing(*d, cellParaMarks[j].second)) {
                if (endNext)
                    ends[j] = -2;
            } else {
                open.push_back(j);
            }
        }
        return ends;
    }

    // The cells of a row; in the row a cut runs through (cutRow), also the last
    // cell without its end, up to the cut at `limit`.
    void cells(bool cutRow, long long limit) {
        for (size_t i = 0; i < cellMarks.size(); ++i) {
            if (!running())
                break;
            if (cellMarks[i].first != 'S')
                continue;
            const bool whole = i + 1 < cellMarks.size() && cellMarks[i + 1].first == 'E';
            if (whole || (cutRow && i + 1 == cellMarks.size())) {
                item.cell = ++nCell;
                const long long cellEnd = whole ? cellMarks[i + 1].second : limit;
                for (long long a = cellMarks[i].second; a <= cellEnd; ++a) {
                    if (!running())
                        break;
                    if (paraStart(window(*d, a, 12)))
                        cellParaMarks.push_back({'S', (int)a});
                    if (window(*d, a + 12, 6) == "</w:p>")
                        cellParaMarks.push_back({'E', (int)a});
                }
                bool stopped = false;
                const std::vector<long long> ends = cellParaEnds();
                for (size_t j = 0; j < cellParaMarks.size(); ++j) {
                    if (!running()) {
                        stopped = true;
                        break;
                    }
                    if (cellParaMarks[j].first != 'S' || ends[j] == -1 ||
                        isLeftOut(cellParaMarks[j].second))
                        continue;
                    if (ends[j] == -2) { // self-closing, another paragraph's end after it
                        paraEnd(true);
                        continue;
                    }
                    // The paragraphs nested in it (a text box's) are holes; they
                    // follow with their own text.
                    std::vector<std::pair<long long, long long>> holes;
                    for (long long c = j + 1; c < ends[j];) {
                        if (cellParaMarks[c].first == 'S' && ends[c] >= 0) {
                            holes.push_back(
                                {cellParaMarks[c].second, cellParaMarks[ends[c]].second + 12 + 6});
                            c = ends[c] + 1;
                        } else {
                            ++c;
                        }
                    }
                    paragraph(cellParaMarks[j].second, cellParaMarks[ends[j]].second, holes);
                    paraEnd(true);
                }
                // The cell the cut runs through: the paragraph it cuts, its whole
                // text elements, as the cell's last paragraph.
                if (!whole && !stopped && !cellParaMarks.empty() &&
                    cellParaMarks.back().first == 'S' && running()) {
                    const size_t before = items.size();
                    paragraph(cellParaMarks.back().second, limit);
                    if (items.size() > before)
                        paraEnd(true);
                }
            }
            cellParaMarks.clear();
        }
    }

    std::string span(const Item& it) {
        std::string out = "<span style=\"";
        if (it.font != "NULL" && it.font != "###" && safeFont(it.font))
            out += "font-family:'" + it.font + "';";
        const bool hl =
            it.highlight != "NULL" && it.highlight != "###" && safeHighlight(it.highlight);
        if (it.color != "NULL" && it.color != "###" &&
            readableColour(it.color, hl ? &it.highlight : nullptr))
            out += "color:" + it.color + ";";
        if (it.size > 0 && it.size != 9999)
            out += "font-size:" + std::to_string(it.size) + "pt;";
        if (it.bold)
            out += "font-weight:Bold;";
        if (it.italic)
            out += "font-style:Italic;";
        if (hl)
            out += "background-color:" + it.highlight + ";";
        out += "\">";
        if (it.underlined)
            out += "<u>";
        out += pageText(it.text);
        if (it.underlined)
            out += "</u>";
        return out + "</span>";
    }

    std::string page() {
        send(WM_PROGRESS_SETRANGE, 0, 100);
        send(WM_PROGRESS_SETPOS, 0, 0);
        std::string out = "<Html><head><meta charset=\"utf-8\"><meta "
                          "http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                          "style-src 'unsafe-inline'\"></head><body>";
        const size_t n = items.size();
        size_t i = 0;
        bool open = false;
        while (i < n && running()) {
            send(WM_PROGRESS_SETPOS, (unsigned long long)i * 100 / n, 0);
            if (items[i].inTable) {
                if (open)
                    out += "</p>";
                open = false;
                out += "<table border=1>";
                while (i < n && items[i].inTable && running()) {
                    out += "<tr>";
                    const int row = items[i].row;
                    while (i < n && items[i].inTable && items[i].row == row && running()) {
                        out += "<td>";
                        const int cell = items[i].cell;
                        bool inPara = false;
                        do {
                            if (items[i].paraEnd) {
                                out += inPara ? "</p>" : "<p>&nbsp;</p>";
                                inPara = false;
                            } else {
                                if (!inPara)
                                    out += "<p>";
                                inPara = true;
                                if (items[i].breakBefore)
                                    out += "<br>";
                                if (items[i].tabBefore)
                                    out += kTabGap;
                                out += pageText(items[i].text);
                            }
                            ++i;
                        } while (i < n && items[i].inTable && items[i].row == row &&
                                 items[i].cell == cell);
                        if (inPara)
                            out += "</p>";
                        out += "</td>";
                    }
                    out += "</tr>";
                }
                out += "</table>";
                continue;
            }
            const Item& it = items[i];
            if (it.paraEnd) {
                out += open ? "</p>" : "<p>&nbsp;</p>";
                open = false;
            } else {
                if (!open) {
                    out += it.align == "center" ? "<p style=\"text-align:center;\">" : "<p>";
                    if (it.numbered)
                        out += "->\t";
                }
                open = true;
                if (it.breakBefore)
                    out += "<br>";
                if (it.tabBefore)
                    out += kTabGap;
                out += span(it);
            }
            ++i;
        }
        send(WM_PROGRESS_SETPOS, 100, 0);
        if (open)
            out += "</p>";
        out += "</body> </html>";
        return out;
    }
};

} // namespace

long backgroundColour(const std::string& highlight) {
    const long hex = hexColour(highlight);
    if (hex >= 0)
        return hex;
    static const std::vector<std::pair<std::string, long>> names = {
        {"black", 0x000000},    {"blue", 0x0000ff},      {"cyan", 0x00ffff},
        {"green", 0x008000},    {"magenta", 0xff00ff},   {"red", 0xff0000},
        {"yellow", 0xffff00},   {"white", 0xffffff},     {"darkblue", 0x00008b},
        {"darkcyan", 0x008b8b}, {"darkgreen", 0x006400}, {"darkmagenta", 0x8b008b},
        {"darkred", 0x8b0000},  {"darkgray", 0xa9a9a9},  {"lightgray", 0xd3d3d3},
        {"", 0xffffff},         {"none", 0xffffff},      {"darkyellow", 0xffffff}};
    std::string lower = highlight;
    for (char& c : lower)
        c = char(std::tolower((unsigned char)c));
    for (const auto& [name, rgb] : names)
        if (lower == name)
            return rgb;
    return -1;
}

double contrast(long a, long b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool readableColour(const std::string& colour, const std::string* highlight) {
    const long text = colour.size() == 6 ? hexColour(colour) : -1;
    const long background = highlight ? backgroundColour(*highlight) : 0xffffff;
    return text >= 0 && background >= 0 && contrast(text, background) >= 3.0;
}

Run RunAll(const std::string& doc, testutil::RecordingProgressTarget& target) {
    Engine e{doc, target, {}, {}, {}, {}, {}, {}, {}, 0, 0, {}, &doc, {}};
    Run run;
    e.scan();
    run.scanned = e.markers;
    e.removeInner();
    run.trimmed = e.markers;
    e.extract();
    run.items = e.items;
    run.page = e.page();
    run.progress = target.messages;
    return run;
}

} // namespace reference
