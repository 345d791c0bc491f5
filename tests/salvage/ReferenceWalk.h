#pragma once
// A plain model of what Zip::Extract records and sends for an archive: the scan
// walks every position of each block one at a time, exactly as the salvage is
// meant to behave, with no search shortcuts; the extraction then reports each
// recorded offset. The salvage's fast search must give the same offsets and the
// same progress messages. (Where the extraction searches again what the scan
// jumped over, or what follows an embedded central directory, its walk holds
// more offsets than the scan recorded; the scan's messages stay the same.)

#include "tests/common/RecordingProgressTarget.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ziptest {

struct ReferenceRun {
    std::vector<std::uint64_t> offsets;
    std::vector<testutil::ProgressMessage> messages;
    std::size_t scanMessages = 0; // how many of the messages the scan sent
};

// The offsets and the whole message sequence of one call on `archive`. When
// `stopAfter` is not 0 the running flag is cleared right after that many
// messages have been sent, as a page's Stop would do at that moment.
ReferenceRun referenceWalk(std::string_view archive, std::size_t stopAfter = 0);

} // namespace ziptest
