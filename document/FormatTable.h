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

    // Holds the paragraph-end entry alone; allocates nothing.
    FormatTable();
    FormatTable(const FormatTable&) = delete;
    FormatTable& operator=(const FormatTable&) = delete;

    // The index of the entry equal to props (its numbered flag left aside), added
    // when there is none. Throws std::bad_alloc when the table cannot grow.
    std::uint32_t Add(const RunProps& props);

    const RunProps& operator[](std::uint32_t index) const {
        return index == kParaEndFormat ? s_paraEnd : m_list[index - 1];
    }
    std::size_t size() const { return m_list.size() + 1; }

    // Back to the paragraph-end entry alone.
    void Clear();

private:
    static const RunProps s_paraEnd;

    struct Hash {
        const FormatTable* table;
        std::size_t operator()(std::uint32_t index) const;
    };
    struct Equal {
        const FormatTable* table;
        bool operator()(std::uint32_t a, std::uint32_t b) const {
            return (*table)[a] == (*table)[b];
        }
    };

    // The entries after the paragraph end's: entry i is m_list[i - 1].
    std::vector<RunProps> m_list;
    // Indices of the entries of m_list, hashed and compared by their values.
    std::unordered_set<std::uint32_t, Hash, Equal> m_index;
};
