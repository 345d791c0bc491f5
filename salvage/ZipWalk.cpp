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

#include <optional>

using namespace salvage;

// Walks the recorded offsets in order, reporting (i / n) x 1000 before offset
// i. Offsets found by searching again join the walk (m_walk, not m_offsets) after the
// one whose search found them, and n counts them from then on. The running flag
// is read between entries only: an entry is always finished.
void Zip::ExtractEntries(const std::filesystem::path& outputFolder, std::uint64_t length,
                         unsigned char* buffer) {
    SendMessage(WM_PROGRESS_SETPOS, 0, 0);
    std::vector<std::uint64_t>& walk = m_walk;
    walk = m_offsets;
    std::vector<std::uint64_t> resume = std::move(m_resume);
    // The data the last entry with a proof showed to be its own; offsets in
    // (provenStart, provenEnd) are signatures inside it.
    std::uint64_t provenStart = 0;
    std::uint64_t provenEnd = 0;
    auto inside = [&](std::uint64_t at) { return at > provenStart && at < provenEnd; };
    // Adds offsets found by a search after offset i, in their order.
    auto insertAfter = [&](std::size_t i, const std::vector<std::uint64_t>& found) {
        std::size_t at = i + 1;
        for (const std::uint64_t offset : found) {
            if (inside(offset))
                continue;
            walk.insert(walk.begin() + static_cast<std::ptrdiff_t>(at), offset);
            resume.insert(resume.begin() + static_cast<std::ptrdiff_t>(at), offset + 4);
            ++at;
        }
    };

    for (std::size_t i = 0; i < walk.size(); ++i) {
        if (!IsRunning())
            return;
        SendPosition(i, walk.size());
        const std::uint64_t offset = walk[i];
        if (IsCentralHeader(offset)) {
            if (!inside(offset))
                return;
            // The archive after the data that holds it has not been searched.
            const std::uint64_t to = i + 1 < walk.size() ? walk[i + 1] : length;
            insertAfter(i, FindSignatures(provenEnd, to, buffer));
            continue;
        }
        if (inside(offset) || !LooksLikeHeader(offset))
            continue;

        const std::optional<std::uint64_t> next =
            i + 1 < walk.size() ? std::optional<std::uint64_t>(walk[i + 1]) : std::nullopt;
        const Bounds bounds = FindBounds(walk, i, {}, length);
        std::uint64_t proof = ExtractEntry(offset, next, bounds, outputFolder, buffer);

        // What the scan jumped over after this header and the entry did not
        // prove to be its own is searched now. A header found there that the
        // unproven entry's data may have run into bounds it, and the entry is
        // extracted again within that bound.
        const std::uint64_t searchedFrom = std::min(resume[i], length);
        const std::uint64_t unproven = std::max(proof, offset + 4);
        if (unproven < searchedFrom) {
            const std::vector<std::uint64_t> jumped =
                FindSignatures(unproven, searchedFrom, buffer);
            if (proof == 0 && !jumped.empty()) {
                const Bounds closer = FindBounds(walk, i, jumped, length);
                if (closer.nextHeader != bounds.nextHeader ||
                    closer.nextCentral != bounds.nextCentral)
                    proof = ExtractEntry(offset, next, closer, outputFolder, buffer);
            }
            if (proof > offset) {
                provenStart = offset;
                provenEnd = proof;
            }
            insertAfter(i, jumped);
        } else if (proof > offset) {
            provenStart = offset;
            provenEnd = proof;
        }
    }
}

// The bounds of the entry at walk[index]: the first plausible local
// header after it and the first central-directory signature before that, among
// the signatures the scan jumped over after it and the offsets recorded later.
Zip::Bounds Zip::FindBounds(const std::vector<std::uint64_t>& walk, std::size_t index,
                            const std::vector<std::uint64_t>& jumped, std::uint64_t length) {
    Bounds bounds;
    bounds.length = bounds.nextHeader = bounds.nextCentral = length;
    const std::uint64_t offset = walk[index];
    auto consider = [&](std::uint64_t at) {
        if (at <= offset)
            return false;
        if (IsCentralHeader(at)) {
            bounds.nextCentral = std::min(bounds.nextCentral, at);
            return false;
        }
        if (!LooksLikeHeader(at))
            return false;
        bounds.nextHeader = at;
        return true;
    };
    for (const std::uint64_t at : jumped)
        if (consider(at))
            return bounds;
    for (std::size_t j = index + 1; j < walk.size(); ++j)
        if (consider(walk[j]))
            return bounds;
    return bounds;
}

// True when a local header that the extraction would take starts at `offset`:
// its 30 bytes are there, with the signature and a name length of 1 ... 1023.
bool Zip::LooksLikeHeader(std::uint64_t offset) {
    unsigned char header[kLocalHeaderSize];
    if (!m_archive.seek(offset) || m_archive.read(header, sizeof header) != sizeof header)
        return false;
    const std::uint16_t nameLength = readU16(header + 26);
    return readU32(header) == kLocalHeaderSignature && nameLength >= 1 && nameLength <= 1023;
}

bool Zip::IsCentralHeader(std::uint64_t offset) {
    unsigned char signature[4];
    return m_archive.seek(offset) && m_archive.read(signature, 4) == 4 &&
           readU32(signature) == kCentralHeaderSignature;
}
