#include "salvage/Zip.h"

#include "app/App.h"
#include "salvage/ZipFormat.h"

#include <memory>
#include <new>

using salvage::kBlockSize;

Zip::Zip() = default;

Zip::~Zip() = default;

bool Zip::Extract(const std::filesystem::path& archivePath,
                  const std::filesystem::path& outputFolder) {
    m_bCentralDirFound = false;
    m_bNoSpace = false;
    m_offsets.clear();
    m_resume.clear();
    m_walk.clear();
    m_outcomes.clear();
    m_descriptors.clear();
    m_prefixCrcs.clear();
    m_crcEnd = 0;
    m_bArchiveIndexed = false;
    m_lastFound.reset();
    m_pathParts.clear();
    m_removedFiles.clear();

    if (!m_archive.open(archivePath, platform::File::Mode::Read))
        return false;
    const std::uint64_t length = m_archive.length();

    // The one block buffer of the call: it holds each scan block, the last
    // block, an entry's extra field and the chunks of a stored entry's copy.
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kBlockSize]);
    if (!block) {
        m_archive.close();
        return false;
    }

    try {
        SendMessage(WM_PROGRESS_SETRANGE, 0, 1000);
        ScanArchive(length, block.get());
        ExtractEntries(outputFolder, length, block.get());
    } catch (...) {
        // Out of memory for a name or a path, or a progress target that threw:
        // the call ends as after a stop, keeping what was written.
    }
    m_archive.close();
    // A file that gave way to a folder is no longer there: no record names it.
    if (!m_removedFiles.empty())
        std::erase_if(m_outcomes, [this](const EntryOutcome& outcome) {
            return m_removedFiles.count(outcome.path) != 0;
        });
    try {
        SendMessage(WM_PROGRESS_SETPOS, 1000, 0);
    } catch (...) {
    }
    return true;
}

std::optional<bool> Zip::ReadWhole(std::string_view path) const {
    for (auto it = m_outcomes.rbegin(); it != m_outcomes.rend(); ++it)
        if (it->path == path)
            return it->whole;
    return std::nullopt;
}

void Zip::SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (m_hProgressWnd)
        m_hProgressWnd->sendMessage(message, wParam, lParam);
}

// Sends (part / whole) x 1000 as a position: divided in double precision,
// truncated toward zero, the low 32 bits in wParam. `whole` is never 0.
void Zip::SendPosition(std::uint64_t part, std::uint64_t whole) {
    const double value = static_cast<double>(part) / static_cast<double>(whole) * 1000.0;
    std::uint64_t truncated = 0;
    if (value >= 18446744073709551616.0)
        truncated = UINT64_MAX;
    else if (value > 0)
        truncated = static_cast<std::uint64_t>(value);
    SendMessage(WM_PROGRESS_SETPOS, static_cast<std::uint32_t>(truncated), 0);
}

bool Zip::IsRunning() {
    return GetApp().m_bProcessRunning.load() != 0;
}
