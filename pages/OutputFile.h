#pragma once
// A result file written under a temporary name in its own folder and renamed
// over its final name only once it is whole: a write that fails half way (a
// full disk, a file-size limit) leaves the earlier file of that name as it was
// and nothing of its own behind. Qt-free.
//
//   OutputFile out(folder + "Report.dotx");
//   if (!out.path().empty() && write(out.path()) && out.Commit()) ... // whole
//   // otherwise the destructor removes what was written

#include <string>

class OutputFile {
public:
    // Picks a temporary name beside `finalPath` that nothing holds yet; the
    // writer creates the file there (never through a link). path() is empty
    // when no such name could be had (the folder cannot be written).
    explicit OutputFile(std::string finalPath);
    // Removes the temporary file unless Commit() put it in place.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where the writer writes.
    const std::string& path() const { return m_temporary; }
    // Renames the written file over the final name (a link of that name is
    // replaced, never followed). False, and the final name unchanged, when
    // there is no written file or the rename fails (a folder holds the name).
    bool Commit();

private:
    std::string m_final;
    std::string m_temporary;
    bool m_committed = false;
};
