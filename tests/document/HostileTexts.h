#pragma once
// Document bodies whose texts and formatting values try to become markup in the
// Standard page: script, frames, handlers, remote loads. Shared by the page-byte
// tests and by the test that loads each page in the preview's browser.

#include <string>
#include <vector>

namespace hostile {

struct Case {
    const char* name;
    std::string body; // the inside of w:body
};

inline std::string Run(const std::string& text, const std::string& props = "") {
    return "<w:r>" + (props.empty() ? "" : "<w:rPr>" + props + "</w:rPr>") + "<w:t>" + text +
           "</w:t></w:r>";
}

inline std::string Para(const std::string& inner) {
    return "<w:p w:rsidR=\"00AB12CD\" w:rsidRDefault=\"00AB12CD\">" + inner + "</w:p>";
}

// A script that says it ran: it changes the page's title.
inline const std::string kScript = "<script>document.title='ran'</script>";

inline std::vector<Case> Cases() {
    const std::string handler = "<img src=x onerror=\"document.title='ran'\">";
    const std::string remote = "url(http://127.0.0.1:9/leak)";
    return {
        {"CommentThatHtmlEndsEarly", Para(Run("<!-->" + kScript + "-->"))},
        {"ProcessingInstruction", Para(Run("<?x " + kScript + "?>after"))},
        {"CdataSection", Para(Run("<![CDATA[" + kScript + "]]>"))},
        {"RawScript", Para(Run(kScript))},
        {"RawFrame", Para(Run("<iframe src=\"http://127.0.0.1:9/\"></iframe>"))},
        {"ImageHandler", Para(Run(handler))},
        {"BareAmpersand", Para(Run("a & b &amp; c &#60;script&#62;"))},
        {"ScriptInACell", "<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" + Para(Run(kScript) + Run(handler)) +
                              "</w:tc></w:tr></w:tbl>"},
        {"FontWithSemicolon",
         Para(Run("f", "<w:rFonts w:ascii=\"Arial;background-image:" + remote + "\"/>"))},
        {"FontWithQuote", Para(Run("f", "<w:rFonts w:ascii='Ar\"ial;color:red'/>"))},
        {"FontWithUrl", Para(Run("f", "<w:rFonts w:ascii=\"" + remote + "\"/>"))},
        {"FontClosingTheStyle",
         Para(Run("f", "<w:rFonts w:ascii=\"x&quot;&gt;" + kScript + "\"/>"))},
        {"HighlightWithSemicolon",
         Para(Run("h", "<w:highlight w:val=\"yellow;background-image:" + remote + "\"/>"))},
        {"ColourWithSemicolon",
         Para(Run("c", "<w:color w:val=\"FF0000;background-image:" + remote + "\"/>"))},
        // Damage: a text element whose end the damage cut, then raw markup.
        {"DamagedText", Para(Run("kept")) + Para("<w:r><w:t>cut" + kScript + "\xFF" + handler)},
    };
}

} // namespace hostile
