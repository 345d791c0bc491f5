#pragma once
// The output folder of one input on the save page, made anew for its
// results: never an existing folder, never through a link. Qt-free.

#include <string>

// The reasons, after the folder's path in double quotes.
inline constexpr char kOutputFolderIsLink[] = "exists already as a link";
inline constexpr char kOutputFolderOfAnotherUser[] = "exists already and belongs to another user";

// Makes the folder `folder` (ending with "/") as a new folder of this user's.
// When the name is taken by a file or folder of this user's (another input
// of the same name saved within the same second, an earlier run), the first
// free name of "<name> (2)", "<name> (3)", ... is made in its place. Returns
// the folder made, ending with "/"; empty when none could be made, with
// `failure` set to the reason: the name exists already as a link, or
// belongs to another user (either may have been planted to catch the
// results), or the destination takes no folder ("could not write to").
std::string MakeNewOutputFolder(const std::string& folder, std::string& failure);
