#pragma once
// Moving package parts between two unpacked packages, and deleting a folder tree.
// Symbolic links are never followed: a link is moved or deleted as the link itself.

#include <filesystem>

// Moves one part (a file or a folder with everything below it) from source to
// target, replacing whatever is at target. Nothing happens when source does not
// exist. A failed delete or move is passed over; the result is not reported.
void ReplacePart(const std::filesystem::path& source, const std::filesystem::path& target);

// Moves every file below source that has no counterpart below target to the same
// relative path below target, making the folders it needs. Files already present at
// target stay as they are; links and special files are passed over.
void MoveRemainingParts(const std::filesystem::path& source, const std::filesystem::path& target);

// Deletes path with everything below it, for good (this layer has no recycle bin,
// and only the permanent form is ever asked for). True when it is gone; on failure
// one line naming the folder goes to standard error and the result is false.
bool ShellDeleteFolder(const std::filesystem::path& path);
