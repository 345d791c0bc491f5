#pragma once
// The package salvage: Zip unpacks a damaged ZIP package into a folder from the
// local file headers found in its raw bytes, without trusting the archive's
// central directory, and reports how far it has come to a progress target.

#include "platform/File.h"
#include "platform/ProgressTarget.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

class Zip {
public:
    Zip();
    ~Zip();
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    // Salvages the archive at `archivePath` into `outputFolder`, an existing
    // folder ending with "/"; every entry lands below it. Returns false when
    // the archive cannot be opened or the 1 MB block buffer cannot be had,
    // before any progress message; true in every other case, also when nothing
    // was found, when entries could not be written and after a stop (the
    // running flag of the application object cleared). Sends
    // WM_PROGRESS_SETRANGE (0, 1000), the scan positions, 0, one position per
    // recorded offset, and 1000 to m_hProgressWnd. No entry's file grows past
    // kMostEntryBytes, "word/document.xml" past m_documentLimit; a file system
    // that has no room left ends the entry and the walk (noSpace()). Entries
    // are never written through a symbolic link. Never throws.
    bool Extract(const std::filesystem::path& archivePath,
                 const std::filesystem::path& outputFolder);

    // The offsets recorded by the last Extract call, in the order found: the
    // accepted local headers, and last the first central-directory header.
    const std::vector<std::uint64_t>& offsets() const { return m_offsets; }
    // The offsets the extraction of the last call walked, in order, and those
    // it left when it ended: the recorded ones, with those it found by
    // searching again what the scan jumped over, or the archive after a
    // central directory inside an entry's data.
    const std::vector<std::uint64_t>& walked() const { return m_walk; }

    // True when the last Extract call ended an entry because the file system
    // had no room left for it; the call then wrote no further entry.
    bool noSpace() const { return m_bNoSpace; }

    // What became of an entry that the last Extract call wrote a file for.
    struct EntryOutcome {
        std::string path; // below the output folder, its parts joined with "/"
        // The file holds the entry's data whole: the data ended where its
        // sizes or its deflate stream say, without a data error, a cut or a
        // failed write, and its CRC-32 matched where one is known. False for
        // data cut short, one that inflated only in parts or read zeros for a
        // back-reference to before its first byte, a copy that no CRC-32
        // proved, and a file left empty.
        bool whole = false;
    };
    // One record per file written, in the order written. An entry extracted
    // again (within closer bounds), or a later entry of the same name,
    // replaces the file and adds a record of its own.
    const std::vector<EntryOutcome>& outcomes() const { return m_outcomes; }
    // Whether the file at `path` (below the output folder, "/" between its
    // parts) holds its entry whole, by the last record for it; nullopt when
    // the last call wrote no file there.
    std::optional<bool> ReadWhole(std::string_view path) const;

    // Receives the progress messages; null: nothing is sent. Set by the caller.
    platform::ProgressTarget* m_hProgressWnd = nullptr;

    // The most bytes written for any entry: what a 32-bit size can claim.
    static constexpr std::uint64_t kMostEntryBytes = 0xFFFFFFFFull;
    // The most bytes written for "word/document.xml": the document engine
    // refuses a document of 2^31 bytes or more, so more would only fill the
    // work folder.
    static constexpr std::uint64_t kMostDocumentBytes = 0x7FFFFFFFull;
    // The limit applied to "word/document.xml"; a test may lower it.
    std::uint64_t m_documentLimit = kMostDocumentBytes;

private:
    // The scan (ZipScan.cpp).
    void ScanArchive(std::uint64_t length, unsigned char* block);
    bool ScanFullBlock(std::uint64_t length, unsigned char* block, std::uint64_t& blockCount);
    void ScanRest(std::uint64_t length, unsigned char* block);
    std::size_t WalkToSignature(const unsigned char* block, std::size_t from, std::size_t limit,
                                std::uint64_t start, std::uint64_t length, bool& stopped);
    void Record(std::uint64_t offset, std::uint64_t resume);
    // Finds every signature in [from, to) without a message: each local-header
    // signature, and the first central-directory one, which ends the search.
    std::vector<std::uint64_t> FindSignatures(std::uint64_t from, std::uint64_t to,
                                              unsigned char* block);

    // The entry extraction (ZipEntries.cpp, ZipCopy.cpp, ZipInflate.cpp).
    struct Bounds;
    void ExtractEntries(const std::filesystem::path& outputFolder, std::uint64_t length,
                        unsigned char* buffer);
    std::uint64_t ExtractEntry(std::uint64_t offset, std::optional<std::uint64_t> nextOffset,
                               const Bounds& bounds, const std::filesystem::path& outputFolder,
                               unsigned char* buffer);
    struct Pending {
        std::uint64_t offset; // a recorded or found signature
        std::uint64_t resume; // where the scan's search went on after it
    };
    Bounds FindBounds(std::uint64_t offset, const std::vector<std::uint64_t>& jumped,
                      const std::deque<Pending>& ahead, std::uint64_t length);
    enum class Found { Nothing, LocalHeader, CentralHeader };
    Found WhatIsAt(std::uint64_t offset);
    bool ReadDescriptor(std::uint64_t nextOffset, bool zip64, std::uint32_t& crc,
                        std::uint64_t& compressedSize, std::uint64_t& uncompressedSize);
    bool MakeOutputPath(const std::filesystem::path& outputFolder, const std::string& name,
                        std::filesystem::path& outputPath);
    std::uint64_t CopyStored(platform::File& out, std::uint64_t dataStart, std::uint64_t size,
                             std::uint32_t crc, const Bounds& bounds, unsigned char* buffer);
    std::uint64_t CopyStreamedStored(platform::File& out, std::uint64_t dataStart,
                                     const Bounds& bounds, unsigned char* buffer);
    bool CopyRange(platform::File* out, std::uint64_t from, std::uint64_t to, unsigned char* buffer,
                   std::uint32_t* crc);
    void IndexArchive(unsigned char* block);
    bool PrefixCrc(std::uint64_t at, std::uint32_t& crc);
    // The CRC-32 of the archive's bytes [from, to), in time that does not grow
    // with the range (after one pass over the archive per call). False when
    // those bytes cannot be read.
    bool RangeCrc(std::uint64_t from, std::uint64_t to, unsigned char* block, std::uint32_t& crc);
    bool FindProvingDescriptor(std::uint64_t dataStart, unsigned char* block, std::uint32_t& crc,
                               std::uint64_t& size);
    bool InflatesExactly(std::uint64_t dataStart, std::uint64_t size, const Bounds& bounds);
    std::uint64_t InflateData(platform::File& out, std::uint64_t dataStart,
                              std::uint64_t compressedSize, std::uint64_t uncompressedSize,
                              bool sizeKnown, const Bounds& bounds);

    // Progress and the stop flag (Zip.cpp).
    void SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    void SendPosition(std::uint64_t part, std::uint64_t whole);
    static bool IsRunning();

    platform::File m_archive;
    std::vector<std::uint64_t> m_offsets;
    // For each recorded offset, the position at which the scan's search went on
    // after it: a valid header of a full block makes the scan jump over the data
    // its size field claims, and the walk searches what was jumped over again
    // where the entry does not prove that the data was its own. Past a
    // signature that skipped nothing it is the offset + 4. Used up by the walk.
    std::vector<std::uint64_t> m_resume;
    std::vector<std::uint64_t> m_walk;
    std::vector<EntryOutcome> m_outcomes;
    // What the last InflateData call wrote: whether its stream ended (`ended`)
    // with no data error, no cut at the size limit and no failed write
    // (`clean`), and the count and CRC-32 of the bytes it wrote.
    struct Inflated {
        bool ended = false;
        bool clean = false;
        std::uint64_t bytes = 0;
        std::uint32_t crc = 0;
    };
    Inflated m_inflated;
    // Descriptors whose two sizes are equal, sorted by the data start they
    // imply, then by position; and the CRC-32 of every 4 KB prefix of the
    // archive, up to m_crcEnd. Made by one pass when a proof is first wanted
    // (ZipDescriptors.cpp).
    struct Candidate {
        std::uint64_t dataStart; // its position minus its size
        std::uint64_t at;        // its position
        std::uint32_t prefixCrc; // the CRC-32 of the archive before it
        std::uint32_t crc;       // its CRC-32 field
    };
    std::vector<Candidate> m_descriptors;
    std::vector<std::uint32_t> m_prefixCrcs;
    std::uint64_t m_crcEnd = 0;
    bool m_bArchiveIndexed = false;
    // The last answer of WhatIsAt: (offset, what starts there).
    std::optional<std::pair<std::uint64_t, Found>> m_lastFound;
    std::vector<std::string> m_pathParts;
    // Files of earlier entries that gave way to a later entry's folder: their
    // records go at the end of the call.
    std::unordered_set<std::string> m_removedFiles;
    bool m_bCentralDirFound = false;
    bool m_bNoSpace = false;
};
