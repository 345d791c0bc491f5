#pragma once
// The private per-user root that holds the work folder, in place of the
// system-wide temporary path: a folder that only this user can enter, so that
// no other user can plant or redirect what the program deletes recursively.

#include <string>

// $XDG_RUNTIME_DIR when it is a real folder owned by this user with mode 0700;
// otherwise $TMPDIR (or /tmp) + "/quorvel-dotx-<uid>", created with mode 0700
// and refused when it is a symbolic link, not a folder or owned by someone
// else. Returned with a trailing "/"; empty when refused or not creatable.
// Resolved anew on every call.
std::string PrivateTempRoot();
