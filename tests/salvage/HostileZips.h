#pragma once
// Archives shaped to make the salvage work hard, for its tests and benchmark:
// each stays under 5 MB and holds what would cost time quadratic in its size
// to a salvage that proves every candidate size from scratch.

#include <cstddef>
#include <string>

namespace ziptest {

// One stored entry "word/document.xml" written as a stream (flag 8, sizes 0)
// whose data is `count` data descriptors, each with both sizes equal to its
// distance from the data start and a CRC-32 that does not match. When
// `lastProves` is set, one more descriptor follows whose CRC-32 is that of
// all the bytes before it: the entry's data is then exactly the `count`
// false descriptors. Nothing follows.
std::string manyDescriptors(std::size_t count, bool lastProves);

// `count` stored entries written as streams, one right after the other, and
// after them one false descriptor per entry that claims the bytes from that
// entry's data start up to itself.
std::string descriptorsFarFromEntries(std::size_t count);

// `count` stored entries one right after the other, each claiming (with a
// false CRC-32) all the bytes from its data start up to the end of the archive.
std::string overlappingStored(std::size_t count);

// `count` deflated entries written as streams, one right after the other,
// each holding a few bytes of a deflate stream that never ends.
std::string manyStreamedHeaders(std::size_t count);

// One deflated entry whose `size` bytes of data are random: its decoder fails
// again and again and starts anew one byte further on.
std::string undecodableEntry(std::size_t size);

} // namespace ziptest
