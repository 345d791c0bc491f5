#pragma once
// The package salvage: Zip unpacks a damaged ZIP package into a folder from the
// local file headers found in its raw bytes, without trusting the archive's
// central directory, and reports how far it has come to a progress target.

#include "platform/File.h"
#include "platform/ProgressTarget.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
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
    // recorded offset, and 1000 to m_hProgressWnd. Never throws.
    bool Extract(const std::filesystem::path& archivePath,
                 const std::filesystem::path& outputFolder);

    // The offsets recorded by the last Extract call, in the order found: the
    // accepted local headers, and last the first central-directory header.
    const std::vector<std::uint64_t>& offsets() const { return m_offsets; }

    // Receives the progress messages; null: nothing is sent. Set by the caller.
    platform::ProgressTarget* m_hProgressWnd = nullptr;

private:
    // The scan (ZipScan.cpp).
    void ScanArchive(std::uint64_t length, unsigned char* block);
    bool ScanFullBlock(std::uint64_t length, unsigned char* block, std::uint64_t& blockCount);
    void ScanLastBlock(std::uint64_t length, std::uint64_t lastSize, unsigned char* block);
    std::size_t WalkToSignature(const unsigned char* block, std::size_t from, std::size_t limit,
                                std::uint64_t start, std::uint64_t length, bool& stopped);

    // The entry extraction (ZipEntries.cpp, ZipInflate.cpp).
    void ExtractEntries(const std::filesystem::path& outputFolder, std::uint64_t length,
                        unsigned char* buffer);
    void ExtractEntry(std::size_t index, const std::filesystem::path& outputFolder,
                      std::uint64_t length, unsigned char* buffer);
    bool ReadDescriptor(std::uint64_t nextOffset, bool zip64, std::uint32_t& crc,
                        std::uint64_t& compressedSize, std::uint64_t& uncompressedSize);
    bool MakeOutputPath(const std::filesystem::path& outputFolder, const std::string& name,
                        std::filesystem::path& outputPath);
    void CopyData(platform::File& out, std::uint64_t size, unsigned char* buffer);
    void InflateData(platform::File& out, std::uint64_t compressedSize,
                     std::uint64_t uncompressedSize);

    // Progress and the stop flag (Zip.cpp).
    void SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    void SendPosition(std::uint64_t part, std::uint64_t whole);
    static bool IsRunning();

    platform::File m_archive;
    std::vector<std::uint64_t> m_offsets;
    std::vector<std::string> m_pathParts;
    bool m_bCentralDirFound = false;
};
