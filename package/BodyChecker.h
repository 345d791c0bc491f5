#pragma once
// Whether pieces of body content may stand in the rebuilt document, and what of a
// piece may stand when the whole may not (internal to package/).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docxml {

// Checks pieces of body content in the rebuilt document: a piece may stand when the
// document made of `head`, "<w:body>", the piece and "</w:body></w:document>" is
// sound (IsSoundBodyXml in XmlCheck.h). The checks of single pieces share a budget of parsed
// bytes, so that a document full of damage costs time in proportion to its size.
class BodyChecker {
public:
    BodyChecker(std::string_view head, std::size_t budget);

    // Whether each piece may stand. Pieces are first checked together in runs of
    // about kBatchBytes; only the pieces of a run that fails are checked one by
    // one, and those past the budget count as failed.
    std::vector<bool> Check(const std::vector<std::string>& pieces);

    // Whether one piece may stand, checked on its own (within the budget: false
    // once it is spent).
    bool Stands(std::string_view piece) { return CheckOne(piece); }

    // The head that the pieces are checked under.
    std::string_view Head() const { return m_head; }

    // The part of a piece that may stand when the whole may not: of a table its
    // rows, of a row its cells, of a cell its paragraphs and tables, of a paragraph
    // its runs, of a run its text and the like, each kept whole when it may stand
    // and otherwise taken apart the same way (a start tag that may not stand is
    // written bare). What keeps no content beyond properties goes, except a cell,
    // which stays in its row with an empty paragraph so the row keeps its columns;
    // a cell always ends with a paragraph. Nothing when nothing with content may
    // stand or the budget is spent.
    std::optional<std::string> Prune(std::string_view piece);

    static constexpr std::size_t kBatchBytes = 256 * 1024;

private:
    struct Pruned {
        std::string bytes;
        bool content = false; // holds more than properties
    };
    bool CheckOne(std::string_view piece);
    std::optional<Pruned> PruneElement(std::string_view element, int depth);

    std::string_view m_head;
    std::size_t m_budget;
};

} // namespace docxml
