#pragma once
// What became of one damaged input in a per-file save step or a preview: its
// result written whole (and whether its document was damaged), a Stop that
// came before there was anything to write, or a failure with a short reason
// in words, which the pages turn into their messages. Qt-free.

#include <string>
#include <vector>

// The reasons, in the words the pages show after a file's name.
inline constexpr char kReasonCannotRead[] = "could not read the file";
inline constexpr char kReasonNotAFile[] = "not a regular file";
inline constexpr char kReasonNotZip[] = "not a ZIP package";
inline constexpr char kReasonNoDocument[] = "no document found in the package";
inline constexpr char kReasonUnreadableDocument[] = "could not read the document in the package";
inline constexpr char kReasonNoWorkFolder[] = "could not write to the work folder";
inline constexpr char kReasonNoSpace[] = "not enough space in the work folder";
inline constexpr char kReasonNoMemory[] = "not enough memory";
inline constexpr char kReasonNoMode[] = "no recovery mode chosen";
inline constexpr char kReasonNoText[] = "no text could be recovered from the document";
inline constexpr char kReasonWouldReplaceInput[] =
    "the result would be written over the input file in its own folder";
// A part without which the package does not open is missing or could not be
// packed; followed by ": " and the part's name in double quotes.
inline constexpr char kReasonLackingPart[] = "the package lacks a part it needs";
// Said of a package written whole that holds parts salvaged from data that
// could not be read whole; followed by ": " and their names.
inline constexpr char kReasonIncompleteParts[] = "the package was saved but holds incomplete parts";

struct StepResult {
    enum class Outcome {
        Written, // the result is on disk whole (after a Stop: what was salvaged by then)
        Stopped, // Stop came before the document was salvaged: nothing to write, no failure
        Failed,  // no whole result; `reason` says why
    };
    Outcome outcome = Outcome::Failed;
    // Why it Failed; for a result Written with incomplete parts, the words
    // that say so (IncompletePartsReason); empty otherwise.
    std::string reason;
    // Written from a document whose data the salvage could not read whole:
    // part of its text may be missing.
    bool damaged = false;
    // Written: the parts of the result that were salvaged from data that
    // could not be read whole (a cut picture, say), as the package names them.
    std::vector<std::string> incompleteParts;

    static StepResult Written(bool fromDamaged = false) {
        return {Outcome::Written, {}, fromDamaged, {}};
    }
    // Written, holding the incomplete parts `parts` (none: as Written).
    static StepResult Written(bool fromDamaged, std::vector<std::string> parts);
    static StepResult Stopped() { return {Outcome::Stopped, {}, false, {}}; }
    static StepResult Failed(std::string why) {
        return {Outcome::Failed, std::move(why), false, {}};
    }

    bool written() const { return outcome == Outcome::Written; }
    bool stopped() const { return outcome == Outcome::Stopped; }
    bool failed() const { return outcome == Outcome::Failed; }
};

// Whether `result`, a file a step is about to write, is the input file
// itself: the same name (the input named through a link included) or another
// name of its data (a hard link). A result that does not exist yet is none,
// and so is a link at the result's name that leads to the input: a step
// replaces such a link, never writes through it.
bool IsSameFile(const std::string& inputFile, const std::string& result);

// The reason for a folder that could not be written: "could not write to",
// then the folder in double quotes and without its trailing "/".
std::string CannotWriteTo(const std::string& folder);

// The reason for a package that lacks a part it needs: kReasonLackingPart,
// then the part's name in double quotes.
std::string LackingPartReason(const std::string& part);

// The names of incomplete parts as they are shown: separated by ", ", the
// first ten of many and how many more.
std::string IncompletePartsList(const std::vector<std::string>& parts);

// The words for a package that holds incomplete parts: kReasonIncompleteParts,
// then ": " and IncompletePartsList.
std::string IncompletePartsReason(const std::vector<std::string>& parts);

// The input's subfolder of the work folder (ending with "/") could not be
// made, or there is no work folder at all (`inputFolder` empty): nothing was
// salvaged and nothing written.
StepResult InputFolderMissing(const std::string& inputFolder);

// Why the salvaged document could not be opened from `inputFolder` (the
// input's subfolder of the work folder, ending with "/"), judged from what the
// salvage left there. Stopped when Stop came first (the application's running
// flag is down); otherwise a failure: an input that is no regular file (a
// folder, a FIFO, a device) or that cannot be read, nothing
// salvaged at all (not a ZIP package), no "word/document.xml", or a document
// that is there but cannot be read. Looks at the disk only.
StepResult DocumentNotOpened(const std::string& inputFile, const std::string& inputFolder);
