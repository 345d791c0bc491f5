#pragma once
// The distinct formattings of a document's items, each kept once and found again
// by its value, so that an item refers to its formatting by a small index.
// Entry kParaEndFormat is the paragraph-end item's: every text "###", size 9999.
// The numbered flag is the item's own and is not kept here (always false).

#include "document/RunProps.h"

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

class FormatTable {
public:
    static constexpr std::uint32_t kParaEndFormat = 0;

    FormatTable();
    FormatTable(const FormatTable&) = delete;
    FormatTable& operator=(const FormatTable&) = delete;

    // The index of the entry equal to props (its numbered flag left aside), added
    // when there is none. Throws std::bad_alloc when the table cannot grow.
    std::uint32_t Add(const RunProps& props);

    const RunProps& operator[](std::uint32_t index) const { return m_list[index]; }
    std::size_t size() const { return m_list.size(); }

    // Back to the paragraph-end entry alone.
    void Clear();

private:
    struct Hash {
        const FormatTable* table;
        std::size_t operator()(std::uint32_t index) const;
    };
    struct Equal {
        const FormatTable* table;
        bool operator()(std::uint32_t a, std::uint32_t b) const {
            return table->m_list[a] == table->m_list[b];
        }
    };

    std::vector<RunProps> m_list;
    // Indices into m_list, hashed and compared by the entries' values.
    std::unordered_set<std::uint32_t, Hash, Equal> m_index;
};
