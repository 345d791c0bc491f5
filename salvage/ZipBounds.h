#pragma once
// How far one entry's data may reach in a damaged archive. A size field is
// trusted only as far as the bytes prove it: an entry's data never runs into
// the next plausible local header, and a damaged entry's decoder is not
// started again on a central directory, so that no byte of the archive is
// copied or inflated for two entries and a size that claims too much never
// hides the entries that follow it.

#include "salvage/Zip.h"

#include <algorithm>
#include <cstdint>

struct Zip::Bounds {
    // The first position after the entry's header where another entry's local
    // header plausibly starts (its signature and a name length of 1 ... 1023),
    // or the archive length. Only a stored entry whose CRC-32 proves its
    // declared size copies past it.
    std::uint64_t nextHeader = 0;
    // The first central-directory signature after the header before
    // nextHeader, or the archive length. A deflate stream may run across it
    // while it decodes (the signature can lie in its data), but a damaged
    // entry's decoder is not started again there, and an unproven stored copy
    // ends there.
    std::uint64_t nextCentral = 0;
    std::uint64_t length = 0; // of the archive

    // Where the entry's data ends at the latest.
    std::uint64_t dataEnd() const { return std::min(nextHeader, length); }
    // Where a copy or a restart that no checksum or stream end proves ends.
    std::uint64_t unprovenEnd() const { return std::min(dataEnd(), nextCentral); }
};
