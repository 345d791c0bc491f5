// The engine against the plain reference walk, on documents made at random from
// the tags and fragments that the rules look at, whole and cut short, with and
// without a stop at each possible progress message.

#include "tests/document/EngineRun.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using doctest::RunningFlag;

// The vocabulary of the random documents: whole tags, tags with attributes, self-closing and split
// forms, stray quote and bracket bytes, text, an entity and a two-byte UTF-8 character.
// RandomPieces turns the entry "NUL" into a zero byte. Structured's noise and Garbage use this
// list too, but there "NUL" stays as three letters.
const char* const kPieces[] = {
    "<w:p w:rsidR=\"00A1\" w:rsidRDefault=\"00A1\">",
    "<w:p>",
    "<w:p/>",
    "<w:p w14:paraId=\"1A\">",
    "<w:p\n>",
    "</w:p>",
    "<w:pPr>",
    "</w:pPr>",
    "<w:proofErr/>",
    "<w:jc w:val=\"center\"/>",
    "<w:jc w:val=\"left\"/>",
    "<w:r>",
    "<w:r w:rsidRPr=\"00F1\">",
    "<w:r/>",
    "</w:r>",
    "<w:rStyle w:val=\"S\"/>",
    "<w:rPr>",
    "</w:rPr>",
    "<w:b/>",
    "<w:i/>",
    "<w:sz w:val=\"24\"/>",
    "<w:sz w:val=\"x\"/>",
    "<w:szCs w:val=\"9\"/>",
    "<w:color w:val=\"FF0000\" w:themeColor=\"accent1\" w:themeShade=\"BF\"/>",
    "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/>",
    "<w:u w:val=\"single\"/>",
    " <w:lang w:val=\"en-US\"/>",
    "<w:lang w:val=\"de\"/>",
    "<w:highlight w:val=\"yellow\"/>",
    "<w:highlight w:val=\"darkBlue\"/>",
    "<w:color w:val=\"FFFFFF\"/>",
    "<w:color w:val=\"B9BEC7\"/>",
    "<w:sz w:val=\"1\"/>",
    "<w:t>",
    "<w:t xml:space=\"preserve\">",
    "</w:t>",
    "<w:tab/>",
    "<w:ptab w:alignment=\"right\"/>",
    "<w:tabs>",
    "<w:t id='a>b'>",
    "<mc:AlternateContent>",
    "<mc:Choice Requires=\"wps\">",
    "</mc:Choice>",
    "<mc:Fallback>",
    "</mc:Fallback>",
    "</mc:AlternateContent>",
    "<w:br/>",
    "<w:br w:type=\"page\"/>",
    "<w:cr/>",
    "<w:bookmarkStart w:id=\"0\"/>",
    "Hello",
    " a",
    "&amp;",
    "\xC3\xA9",
    "<w:tbl>",
    "</w:tbl>",
    "<w:tblPr/>",
    "<w:tr>",
    "<w:tr w:rsidR=\"00B2\">",
    "<w:trPr/>",
    "</w:tr>",
    "<w:tc>",
    "<w:tc w:x=\"1\">",
    "</w:tc>",
    "<w:numPr>",
    "<w:ilvl w:val=\"0\"/>",
    "</w:numPr>",
    "\"",
    "<",
    ">",
    "w:",
    "NUL",
    "xx",
    "                    "};

// Only the tags of runs, their blocks and texts: the runs' formatting rules meet
// each other in every order and at every distance.
const char* const kRunPieces[] = {"<w:p w:rsidR=\"1\">",
                                  "</w:p>",
                                  "<w:pPr>",
                                  "</w:pPr>",
                                  "<w:r>",
                                  "<w:r w:rsidRPr=\"2\">",
                                  "</w:r>",
                                  "<w:r/>",
                                  "<w:rPr>",
                                  "</w:rPr>",
                                  "<w:b/>",
                                  "<w:sz w:val=\"30\"/>",
                                  "<w:color w:val=\"FFFFFF\"/>",
                                  "<w:color w:val=\"C00000\"/>",
                                  "<w:highlight w:val=\"darkBlue\"/>",
                                  "<w:t>",
                                  "<w:t xml:space=\"preserve\">",
                                  "</w:t>",
                                  "<w:br/>",
                                  "<w:cr/>",
                                  "<w:tab/>",
                                  "<w:ptab/>",
                                  "</w:t >",
                                  "<!--",
                                  "-->",
                                  "<?p",
                                  "?>",
                                  "<![CDATA[",
                                  "]]>",
                                  "x",
                                  "y"};

// Joins `pieces` entries of `list`, each drawn uniformly with replacement, so any piece can repeat
// and any two can meet. N comes from the array type, which keeps the range on the real indexes:
// for kRunPieces's 31 entries, pick draws 0 to 30.
template <std::size_t N>
std::string RandomPieces(std::mt19937& rng, int pieces, const char* const (&list)[N]) {
    std::uniform_int_distribution<std::size_t> pick(0, N - 1);
    std::string doc;
    for (int i = 0; i < pieces; ++i) {
        // Compared as a string_view, so "NUL" matches by its content and not by its pointer.
        const std::string_view piece = list[pick(rng)];
        // A zero byte cannot travel in a C string.
        doc += piece == "NUL" ? std::string_view("\0", 1) : piece;
    }
    return doc;
}

std::string RandomDocument(std::mt19937& rng, int pieces) {
    return RandomPieces(rng, pieces, kPieces);
}

// Word-like structure made at random: paragraphs with properties and runs, tables
// (sometimes nested), with a noise piece now and then.
class Structured {
public:
    // Keeps a reference to the caller's generator, so its draws interleave with the test's own
    // draws for cuts and garbage in one fixed sequence. The generator must outlive the object.
    explicit Structured(std::mt19937& rng) : m_rng(rng) {}

    // Each block is a table one time in four, at depth 0, and a paragraph otherwise.
    std::string Body(int blocks) {
        std::string out;
        for (int i = 0; i < blocks; ++i)
            out += Chance(4) ? Table(0) : Paragraph();
        return out;
    }

private:
    // True when the next draw is a multiple of oneIn, which happens about one time in oneIn.
    bool Chance(unsigned oneIn) { return m_rng() % oneIn == 0; }
    // Each call uses exactly one draw, so the order of calls fixes the whole document for a given
    // seed.
    template <std::size_t N> const char* Pick(const char* const (&list)[N]) {
        return list[m_rng() % N];
    }
    // One time in six this returns a piece of kPieces, which may be a broken tag; otherwise it
    // returns nothing.
    std::string Noise() {
        return Chance(6) ? std::string(kPieces[m_rng() % std::size(kPieces)]) : std::string();
    }

    // Paragraph and RunXml call each other through text boxes. A paragraph holds about 0.9 × 1.5
    // runs, each holding a text box with two paragraphs one time in eight, so it nests about 0.34
    // paragraphs on average. That is under one, so the recursion ends.
    std::string Paragraph() {
        static const char* const starts[] = {"<w:p w:rsidR=\"00A1\" w:rsidRDefault=\"00A1\">",
                                             "<w:p>", "<w:p w14:paraId=\"1A\" w:rsidR=\"1\">"};
        static const char* const numbering[] = {
            "", "", "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>",
            "<w:numPr></w:numPr>", "<w:numPr/>"};
        static const char* const align[] = {"", "<w:jc w:val=\"center\"/>",
                                            "<w:jc w:val=\"both\"/>", "<w:jc w:val=\"Center\"/>"};
        if (Chance(10))
            return "<w:p w:rsidR=\"1\"/>";
        std::string p = Pick(starts);
        // Two of the five numbering choices and one of the four alignments are empty. One
        // alignment value differs from another only in case.
        p += "<w:pPr>" + std::string(Pick(numbering)) + Pick(align) +
             (Chance(3) ? "<w:rPr><w:b/><w:color w:val=\"0000FF\"/></w:rPr>" : "") + "</w:pPr>";
        // From 0 to 3 runs, so a paragraph may hold no run at all.
        const unsigned runs = m_rng() % 4;
        for (unsigned r = 0; r < runs; ++r)
            p += Noise() + RunXml();
        return p + Noise() + "</w:p>";
    }

    std::string RunXml() {
        static const char* const props[] = {"<w:b/>",
                                            "<w:i/>",
                                            "<w:sz w:val=\"24\"/>",
                                            "<w:sz w:val=\"17\"/>",
                                            "<w:color w:val=\"FF0000\"/>",
                                            "<w:color w:val=\"ffffff\"/>",
                                            "<w:color w:val=\"BFBFBF\"/>",
                                            "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/>",
                                            "<w:u w:val=\"single\"/>",
                                            " <w:lang w:val=\"en-GB\"/>",
                                            "<w:highlight w:val=\"yellow\"/>",
                                            "<w:highlight w:val=\"black\"/>",
                                            "<w:highlight w:val=\"darkYellow\"/>",
                                            "<w:color w:val=\"auto\" w:themeColor=\"text1\"/>"};
        static const char* const texts[] = {"<w:t>Hello</w:t>",
                                            "<w:t xml:space=\"preserve\"> a b </w:t>",
                                            "<w:t></w:t>",
                                            "<w:tab/>",
                                            "<w:t>&amp;\xC3\xA9</w:t>",
                                            "<w:t>x</w:t><w:t>y</w:t>"};
        // The same kind of content appears twice, once under Choice and once under Fallback, each
        // with its own newly drawn paragraph.
        if (Chance(8)) // a text box, drawn and in its older form
            return "<w:r><mc:AlternateContent><mc:Choice "
                   "Requires=\"wps\"><w:drawing><w:txbxContent>" +
                   Paragraph() +
                   "</w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict><w:txbxContent>" +
                   Paragraph() +
                   "</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
        std::string r = Chance(3) ? "<w:r w:rsidRPr=\"00C4\">" : "<w:r>";
        // Two times in three the run gets an rPr block. With n = 0 that block is empty, and the
        // properties may repeat.
        if (!Chance(3)) {
            r += "<w:rPr>";
            const unsigned n = m_rng() % 4;
            for (unsigned i = 0; i < n; ++i)
                r += Pick(props);
            r += "</w:rPr>";
        }
        return r + Pick(texts) + "</w:r>";
    }

    // Makes 1 to 3 rows of 1 to 3 cells, with 1 or 2 paragraphs per cell. Below depth 3 a cell
    // nests a table one time in six, followed by a paragraph, so there are at most four levels of
    // tables.
    std::string Table(int depth) {
        std::string t = "<w:tbl><w:tblPr/>";
        const unsigned rows = 1 + m_rng() % 3;
        for (unsigned r = 0; r < rows; ++r) {
            t += Chance(5) ? "<w:tr>" : "<w:tr w:rsidR=\"00B2\">";
            const unsigned cells = 1 + m_rng() % 3;
            for (unsigned c = 0; c < cells; ++c) {
                // One cell in eight gets a start tag with an attribute.
                t += Chance(8) ? "<w:tc w:x=\"1\">" : "<w:tc>";
                const unsigned paras = 1 + m_rng() % 2;
                for (unsigned p = 0; p < paras; ++p)
                    t += Paragraph();
                if (depth < 3 && Chance(6))
                    t += Table(depth + 1) + Paragraph();
                t += Noise() + "</w:tc>";
            }
            t += "</w:tr>";
        }
        return t + "</w:tbl>";
    }

    std::mt19937& m_rng;
};

// Runs the reference walk and the engine on the same bytes, each with its own recording target,
// and requires an equal scan, trim, item list, message sequence and page. With stopAt = k, the
// running flag is cleared when the k-th message is recorded. stopAt = 0 never matches, because the
// count is at least 1 after each push, so 0 means a run without a stop.
void ExpectSame(const std::string& doc, std::size_t stopAt, const std::string& what) {
    auto stopper = [stopAt](testutil::RecordingProgressTarget& t) {
        // Captures the target by reference, so the target must outlive the run. Both targets here
        // are locals of this function.
        t.onMessage = [&t, stopAt](const testutil::ProgressMessage&) {
            if (t.messages.size() == stopAt)
                GetApp().m_bProcessRunning = 0;
        };
    };
    testutil::RecordingProgressTarget refTarget;
    stopper(refTarget);
    // Set again before each run, because a stop in the run before may have cleared it.
    GetApp().m_bProcessRunning = 1;
    const reference::Run want = reference::RunAll(doc, refTarget);
    testutil::RecordingProgressTarget engineTarget;
    stopper(engineTarget);
    GetApp().m_bProcessRunning = 1;
    const reference::Run got = doctest::RunEngine(doc, engineTarget);
    SCOPED_TRACE(what + " stop at message " + std::to_string(stopAt));
    ASSERT_EQ(got.scanned, want.scanned);
    ASSERT_EQ(got.trimmed, want.trimmed);
    // The size check comes first so that each index below is valid in both lists. The failure then
    // names the first item that differs.
    ASSERT_EQ(got.items.size(), want.items.size());
    for (std::size_t i = 0; i < want.items.size(); ++i)
        ASSERT_EQ(got.items[i], want.items[i]) << "item " << i;
    ASSERT_EQ(got.progress, want.progress);
    ASSERT_EQ(got.page, want.page);
}

// A fixed seed gives the same documents on every run, so a failing round can be reproduced. Piece
// counts cycle from 1 to 120: round 130 gives 11 pieces.
TEST(Differential, RandomDocumentsMatchThePlainWalk) {
    RunningFlag running;
    std::mt19937 rng(20261212);
    for (int round = 0; round < 400; ++round) {
        // The cut length is drawn from 0 to doc.size(), so an empty document and the whole
        // document can both occur.
        const std::string doc = RandomDocument(rng, 1 + round % 120);
        ExpectSame(doc, 0, "round " + std::to_string(round));
        // Cut short at a random byte.
        ExpectSame(doc.substr(0, rng() % (doc.size() + 1)), 0,
                   "cut round " + std::to_string(round));
        // An ASSERT inside ExpectSame returns only from ExpectSame, so the loop checks for a
        // failure itself and stops after the first failing round.
        if (HasFailure())
            return;
    }
}

TEST(Differential, RunTagsInEveryOrderMatchThePlainWalk) {
    RunningFlag running;
    std::mt19937 rng(1212);
    for (int round = 0; round < 600; ++round) {
        // 10 + round % 90 gives from 10 to 99 pieces of kRunPieces.
        const std::string doc =
            std::string(30, ' ') + RandomPieces(rng, 10 + round % 90, kRunPieces);
        ExpectSame(doc, 0, "run round " + std::to_string(round));
        if (HasFailure())
            return;
    }
}

// What a damaged archive's decoder gives after an error: bytes of every value,
// now and then a piece of the document's own XML.
std::string Garbage(std::mt19937& rng) {
    std::string g;
    // From 1 to 40 parts. Each part is a single byte of any value, zero included, four times in
    // five, and an entry of kPieces one time in five.
    const unsigned n = 1 + rng() % 40;
    for (unsigned i = 0; i < n; ++i)
        g += rng() % 5 ? std::string(1, static_cast<char>(rng() % 256))
                       : std::string(kPieces[rng() % std::size(kPieces)]);
    return g;
}

TEST(Differential, StructuredDocumentsMatchThePlainWalk) {
    RunningFlag running;
    std::mt19937 rng(4242);
    Structured gen(rng);
    for (int round = 0; round < 300; ++round) {
        const std::string doc = doctest::Document(gen.Body(1 + round % 12));
        ExpectSame(doc, 0, "structured round " + std::to_string(round));
        ExpectSame(doc.substr(0, rng() % (doc.size() + 1)), 0,
                   "cut structured round " + std::to_string(round));
        // Damage inside, garbage after it, then the rest of the document or a
        // later part of it.
        const std::size_t cut = rng() % (doc.size() + 1);
        // resume lies from cut to size. Equal to cut, every byte is kept around the garbage; equal
        // to size, the rest is dropped. With size 100 and cut 40, resume is drawn from 40 to 100.
        const std::size_t resume = cut + rng() % (doc.size() - cut + 1);
        ExpectSame(doc.substr(0, cut) + Garbage(rng) + doc.substr(resume), 0,
                   "damaged structured round " + std::to_string(round));
        if (HasFailure())
            return;
    }
}

// Rounds alternate between random pieces (odd) and structured bodies (even). A run without a stop
// first counts the reference's messages. Both sides are then run again, stopping at each message
// from 1 to that count, so every stopping point is compared.
TEST(Differential, StopAtEveryProgressMessage) {
    RunningFlag running;
    std::mt19937 rng(7);
    Structured gen(rng);
    for (int round = 0; round < 40; ++round) {
        const std::string doc =
            round % 2 ? RandomDocument(rng, 60) : doctest::Document(gen.Body(4));
        testutil::RecordingProgressTarget count;
        reference::RunAll(doc, count);
        // Starts at 1, since 0 means no stop in ExpectSame.
        for (std::size_t stop = 1; stop <= count.messages.size(); ++stop) {
            ExpectSame(doc, stop, "round " + std::to_string(round));
            if (HasFailure())
                return;
        }
    }
}

// One full run, then four runs stopped at messages drawn at random from 1 to the number the
// reference sends.
TEST(Differential, LargeDocumentAcrossChunksWithStops) {
    RunningFlag running;
    std::mt19937 rng(99);
    Structured gen(rng);
    // Several hundred KB: more than one chunk of the scan and of each polled block.
    const std::string doc = RandomDocument(rng, 30000) + doctest::Document(gen.Body(1200));
    testutil::RecordingProgressTarget count;
    reference::RunAll(doc, count);
    // The size is checked so that the runs below really cross chunk boundaries.
    ASSERT_GT(doc.size(), 300000u);
    ExpectSame(doc, 0, "large");
    std::uniform_int_distribution<std::size_t> pick(1, count.messages.size());
    for (int i = 0; i < 4 && !HasFailure(); ++i)
        ExpectSame(doc, pick(rng), "large");
}

} // namespace
