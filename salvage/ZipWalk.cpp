// The walk of the recorded offsets: which offset is an entry to extract, how far
// each entry's data may reach, and what the scan jumped over that has to be
// searched again.
//
// The scan trusts size fields (a full block jumps over the data a header
// claims) and, below 1 MB, records every signature, also those inside another
// entry's data. The walk therefore takes an offset only when no entry taken
// before proved the bytes there to be its own data: a deflated entry proves
// the bytes up to where its deflate stream ended, a stored entry its declared
// size when the CRC-32 of those bytes matches. A central-directory signature
// inside such data (an embedded package's) ends nothing; the first one outside
// ends the walk, as it ends the scan. What the scan jumped over after a header
// and the entry did not prove is searched again, so that a size field that
// claims too much never hides the entries after it.

#include "salvage/Zip.h"

#include "salvage/ZipBounds.h"
#include "salvage/ZipFormat.h"

#include <deque>
#include <optional>

using namespace salvage;

// Walks the recorded offsets in order, reporting (i / n) x 1000 before the i-th
// offset walked. Offsets found by searching again join the walk right after
// the one whose search found them (they all lie before the next one), and n
// counts them from then on. The running flag is read between entries only: an
// entry is always finished.
void Zip::ExtractEntries(const std::filesystem::path& outputFolder, std::uint64_t length,
                         unsigned char* buffer) {
    SendMessage(WM_PROGRESS_SETPOS, 0, 0);
    // What is left to walk, in order, with where the scan's search went on
    // after each offset; m_walk receives every offset walked.
    std::deque<Pending> ahead;
    for (std::size_t i = 0; i < m_offsets.size(); ++i)
        ahead.push_back({m_offsets[i], m_resume[i]});
    m_resume.clear();
    // The data the last entry with a proof showed to be its own; offsets in
    // (provenStart, provenEnd) are signatures inside it.
    std::uint64_t provenStart = 0;
    std::uint64_t provenEnd = 0;
    auto inside = [&](std::uint64_t at) { return at > provenStart && at < provenEnd; };
    auto prove = [&](std::uint64_t start, std::uint64_t end) {
        if (end > start) {
            provenStart = start;
            provenEnd = end;
        }
    };
    // Puts offsets found by a search at the front of what is left, in order.
    auto walkNext = [&](const std::vector<std::uint64_t>& found) {
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            if (!inside(*it))
                ahead.push_front({*it, *it + 4});
    };
    auto finish = [&] {
        for (const Pending& p : ahead)
            m_walk.push_back(p.offset);
    };

    while (!ahead.empty()) {
        // A full file system ends the walk: no later entry would fit either.
        if (!IsRunning() || m_bNoSpace)
            return finish();
        SendPosition(m_walk.size(), m_walk.size() + ahead.size());
        const Pending current = ahead.front();
        ahead.pop_front();
        m_walk.push_back(current.offset);
        const std::uint64_t offset = current.offset;
        const Found found = WhatIsAt(offset);
        if (found == Found::CentralHeader) {
            if (!inside(offset))
                return finish();
            // The archive after the data that holds it has not been searched.
            const std::uint64_t to = ahead.empty() ? length : ahead.front().offset;
            walkNext(FindSignatures(provenEnd, to, buffer));
            continue;
        }
        if (inside(offset) || found != Found::LocalHeader)
            continue;

        const std::optional<std::uint64_t> next =
            ahead.empty() ? std::nullopt : std::optional<std::uint64_t>(ahead.front().offset);
        const Bounds bounds = FindBounds(offset, {}, ahead, length);
        std::uint64_t proof = ExtractEntry(offset, next, bounds, outputFolder, buffer);

        // What the scan jumped over after this header and the entry did not
        // prove to be its own is searched now. A header found there that the
        // unproven entry's data may have run into bounds it, and the entry is
        // extracted again within that bound.
        const std::uint64_t searchedFrom = std::min(current.resume, length);
        const std::uint64_t unproven = std::max(proof, offset + 4);
        if (unproven < searchedFrom) {
            const std::vector<std::uint64_t> jumped =
                FindSignatures(unproven, searchedFrom, buffer);
            if (proof == 0 && !jumped.empty()) {
                const Bounds closer = FindBounds(offset, jumped, ahead, length);
                if (closer.nextHeader != bounds.nextHeader ||
                    closer.nextCentral != bounds.nextCentral)
                    proof = ExtractEntry(offset, next, closer, outputFolder, buffer);
            }
            prove(offset, proof);
            walkNext(jumped);
        } else {
            prove(offset, proof);
        }
    }
}

// The bounds of the entry at `offset`: the first plausible local header after
// it and the first central-directory signature before that, among the
// signatures the scan jumped over after it and the offsets still to walk.
Zip::Bounds Zip::FindBounds(std::uint64_t offset, const std::vector<std::uint64_t>& jumped,
                            const std::deque<Pending>& ahead, std::uint64_t length) {
    Bounds bounds;
    bounds.length = bounds.nextHeader = bounds.nextCentral = length;
    auto consider = [&](std::uint64_t at) {
        if (at <= offset)
            return false;
        const Found found = WhatIsAt(at);
        if (found == Found::CentralHeader) {
            bounds.nextCentral = std::min(bounds.nextCentral, at);
            return false;
        }
        if (found != Found::LocalHeader)
            return false;
        bounds.nextHeader = at;
        return true;
    };
    for (const std::uint64_t at : jumped)
        if (consider(at))
            return bounds;
    for (const Pending& p : ahead)
        if (consider(p.offset))
            return bounds;
    return bounds;
}

// What starts at `offset`: a central-directory signature, a local header that
// the extraction would take (its 30 bytes there, the signature and a name
// length of 1 ... 1023), or neither. The answer for the last offset asked is
// kept: the walk asks again for the offset that the bounds of the entry before
// it looked at.
Zip::Found Zip::WhatIsAt(std::uint64_t offset) {
    if (m_lastFound && m_lastFound->first == offset)
        return m_lastFound->second;
    unsigned char header[kLocalHeaderSize];
    const std::size_t got = m_archive.seek(offset) ? m_archive.read(header, sizeof header) : 0;
    Found found = Found::Nothing;
    if (got >= 4 && readU32(header) == kCentralHeaderSignature) {
        found = Found::CentralHeader;
    } else if (got == sizeof header && readU32(header) == kLocalHeaderSignature) {
        const std::uint16_t nameLength = readU16(header + 26);
        if (nameLength >= 1 && nameLength <= 1023)
            found = Found::LocalHeader;
    }
    m_lastFound = {offset, found};
    return found;
}
