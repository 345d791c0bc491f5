#pragma once
// Moving package parts between two unpacked packages, and deleting a folder tree.
// Symbolic links are never followed: a link is moved or deleted as the link itself.
//
// The salvage's parts reach the skeleton only when they are sound (MoveSoundPart,
// MoveRemainingParts): a part that is empty, or an XML part (by its name) that is
// not well-formed, stays behind. Relationships parts and the content types must
// also have their own root element, so that they can be read.

#include <filesystem>

// Moves one part (a file or a folder with everything below it) from source to
// target, replacing whatever is at target. Nothing happens when source does not
// exist. A failed delete or move is passed over; the result is not reported.
void ReplacePart(const std::filesystem::path& source, const std::filesystem::path& target);

// Part names that differ only in ASCII letter case name one part, as in a package:
// a salvaged part replaces the skeleton's of the same name in any letter case and
// takes the skeleton's name, and a salvaged folder joins the skeleton's.

// Moves the salvaged part at source over the skeleton's at target when it is sound.
// A file replaces the file at target; a folder's sound files replace the files of the
// same names below target, join them where target has none, and leave the others
// at target as they are. A salvaged entry of the other kind than target's (a file
// where target is a folder, a folder where it is a file) is not moved: the
// skeleton's part stays. Nothing happens when source does not exist.
void MoveSoundPart(const std::filesystem::path& source, const std::filesystem::path& target);

// Moves every sound file below source that has no counterpart below target to the
// same relative path below target, making the folders it needs. Files already
// present at target under the same name stay as they are, and so do entries of the
// other kind; a file present under a name in other letter case is replaced (but
// never word/document.xml, which the rebuild writes). Links and special files are
// passed over.
void MoveRemainingParts(const std::filesystem::path& source, const std::filesystem::path& target);

// True when the file is a sound part (see above).
bool IsSoundPackagePart(const std::filesystem::path& file);

// Deletes path with everything below it, for good (this layer has no recycle bin,
// and only the permanent form is ever asked for). True when it is gone; on failure
// one line naming the folder goes to standard error and the result is false.
bool ShellDeleteFolder(const std::filesystem::path& path);
