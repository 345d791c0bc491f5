#pragma once
// Damaged inputs for the save steps and the save page: small Word packages
// made in code, with a main document of paragraphs and a table, images in
// nested folders, or no main document at all.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace savetest {

// A WordprocessingML main document holding each text of `paragraphs` as a
// paragraph of its own, then a two-by-two table.
std::string documentXml(const std::vector<std::string>& paragraphs);

// A main document of `count` paragraphs "Paragraph 1", "Paragraph 2", ...: with
// tens of thousands its page is larger than a preview shows.
std::string manyParagraphsXml(int count);

struct InputFile {
    std::string name;   // the package's file name
    std::string marker; // a text of its document; empty: the package has no document
    std::string image;  // bytes of "word/media/image1.png" (and of a nested copy)
};

// Writes the package into `folder` and returns its full path.
std::string writeInput(const std::filesystem::path& folder, const InputFile& input);

// Writes a package named `name` into `folder` whose main document is `xml`, with
// the further entries {name, bytes} of `more`; returns its full path.
std::string writeDocumentInput(const std::filesystem::path& folder, const std::string& name,
                               const std::string& xml,
                               const std::vector<std::pair<std::string, std::string>>& more = {});

// A main document of `count` paragraphs without any text (each with a
// revision id of its own, so that deflate does not shrink them away), then the
// paragraphs of manyParagraphsXml(`texts`).
std::string textAfterEmptyParagraphsXml(int count, int texts);

// Writes a package named `name` into `folder` whose main document `xml` is
// cut after `keptShare` (0 ... 1) of its deflated data: a copy broken off
// inside the document, with nothing after it. Returns its full path.
std::string writeCutInput(const std::filesystem::path& folder, const std::string& name,
                          const std::string& xml, double keptShare);

// Writes a package named `name` into `folder` whose main document holds
// `text`, followed by a picture "word/media/image1.png" (stored, bytes that do
// not compress) that the copy breaks off half way. Returns its full path.
std::string writeCutPictureInput(const std::filesystem::path& folder, const std::string& name,
                                 const std::string& text);

} // namespace savetest
