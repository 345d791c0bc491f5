/*
 * Tests the rebuild of a damaged Word package. Each body case writes a salvaged word/document.xml,
 * runs Open, ScanMarkers, RemoveTableInnerMarkers and RebuildPackage in that order against an
 * unpacked skeleton, and compares the skeleton's rewritten document byte for byte with an expected
 * head, body and section properties. It then zips the folder and reads the archive back. The
 * remaining tests call the docxml helpers directly: DeclareSalvagedNamespaces, IsWholeParagraph,
 * FinalSectionProperties and MatchingTableEnd, plus ShellDeleteFolder. Checks that need xmllint
 * run only when it is installed.
 */
#include "app/App.h"
#include "document/DocXml.h"
#include "package/PackageParts.h"
#include "package/RebuildScan.h"
#include "tests/common/TempDir.h"
#include "tests/package/PackageFiles.h"
#include "tests/platform/ZipInspect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using testutil::readFile;
using testutil::TempDir;
using testutil::writeFile;

namespace {

// The three namespaces the salvaged start tag declares; kW is the one the skeleton head is
// expected to declare already, since AddedDeclarations leaves it out.
constexpr std::string_view kMc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr std::string_view kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kW14 = "http://schemas.microsoft.com/office/word/2010/wordml";

// The start of a salvaged document whose body uses w14, which the skeleton's head
// does not declare.
std::string SalvagedStart() {
    // The w namespace is declared here too but never appears among the additions: the rebuild is
    // expected to add only the prefixes the skeleton head lacks.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<w:document xmlns:mc=\"" +
           std::string(kMc) + "\" xmlns:w=\"" + std::string(kW) + "\" xmlns:w14=\"" +
           std::string(kW14) + "\" mc:Ignorable=\"w14\"><w:body>";
}
// Appended only when a case is not cut. Its empty sectPr is then the section properties every
// whole case expects at the end of the rebuilt body.
constexpr std::string_view kSalvagedEnd = "<w:sectPr/></w:body></w:document>";

// What the rebuild adds to the skeleton's start tag for SalvagedStart().
std::string AddedDeclarations() {
    // Same order as in SalvagedStart with xmlns:w dropped: mc, w14, then mc:Ignorable, each led by
    // one blank.
    return " xmlns:mc=\"" + std::string(kMc) + "\" xmlns:w14=\"" + std::string(kW14) +
           "\" mc:Ignorable=\"w14\"";
}

// A paragraph as the rebuild writes it: its end tag afresh, with a blank before it.
std::string Copied(std::string_view paragraph) {
    // Precondition: the paragraph ends with the six characters of "</w:p>". For example
    // "<w:p><w:r/></w:p>" becomes "<w:p><w:r/> </w:p>". Only paragraphs at body level found by the
    // forward scan go through this; paragraphs in cells and content controls keep their end tags
    // untouched in the expectations.
    return std::string(paragraph.substr(0, paragraph.size() - 6)) + " </w:p>";
}

// Carries a w14 attribute, so the rebuilt document is only well-formed if the rebuild adds the w14
// declaration to the skeleton head.
const std::string P1 =
    "<w:p w:rsidR=\"00A10001\" w14:paraId=\"1A2B3C4D\"><w:r><w:t>One</w:t></w:r></w:p>";
// Its preserved trailing blank must come through unchanged inside the copy.
const std::string P2 = "<w:p w:rsidR=\"00A10002\"><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
                       "<w:r><w:t xml:space=\"preserve\">Two </w:t></w:r></w:p>";
// Tables in the expectations are never passed through Copied; a whole table is expected back
// unchanged.
const std::string T1 = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tr>"
                       "<w:tc><w:p w:rsidR=\"00A20001\"><w:r><w:t>Cell</w:t></w:r></w:p></w:tc>"
                       "</w:tr></w:tbl>";
// A table whose only cell paragraph is self-closing, with no properties at any level.
const std::string T2 = "<w:tbl><w:tr><w:tc><w:p w:rsidR=\"00A20002\"/></w:tc></w:tr></w:tbl>";
// A table whose first cell holds a table followed by a paragraph.
const std::string TN_Head =
    "<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc><w:p w:rsidR=\"00B10001\"><w:r><w:t>Inner</w:t>"
    "</w:r></w:p></w:tc></w:tr></w:tbl><w:p w:rsidR=\"00B10002\"><w:r><w:t>After inner</w:t>"
    "</w:r></w:p></w:tc>";
// TN ends with the outer "</w:tbl>" (8 characters), which MatchingTableEnd must find past the
// inner table's end tag.
const std::string TN = TN_Head + "</w:tr><w:tr><w:tc><w:p w:rsidR=\"00B10003\"/></w:tc></w:tr>"
                                 "</w:tbl>";

// A paragraph with runs of its own around a text box that ends in a self-closing
// paragraph: that paragraph's start is directly followed by the outer paragraph's end.
const std::string PBoxInner = "<w:p w:rsidR=\"00D10002\"><w:r><w:t>Box</w:t></w:r></w:p>";
// Of the three paragraphs here, only the outer one ends in "</w:p>"; a scan that paired the
// self-closing inner paragraph's start with that end would split the text box.
const std::string PBox = "<w:p w:rsidR=\"00D10001\"><w:r><w:t>Before</w:t></w:r><w:r><w:pict>"
                         "<v:textbox><w:txbxContent>" +
                         PBoxInner +
                         "<w:p w:rsidR=\"00D10003\"/></w:txbxContent></v:textbox></w:pict></w:r>"
                         "<w:r><w:t>After</w:t></w:r></w:p>";
// A text box that holds a table, and one whose paragraph is cut off.
const std::string PBoxTable = "<w:p w:rsidR=\"00D20001\"><w:r><w:t>Around</w:t></w:r><w:r><w:pict>"
                              "<v:textbox><w:txbxContent>" +
                              T1 + PBoxInner + "</w:txbxContent></v:textbox></w:pict></w:r></w:p>";
// Ends mid-text with nothing closed; the expectation keeps only the one whole inner paragraph,
// taken out of its text box.
const std::string PBoxCut = "<w:p w:rsidR=\"00D30001\"><w:r><w:pict><v:textbox><w:txbxContent>" +
                            PBoxInner + "<w:p w:rsidR=\"00D30002\"><w:r><w:t>cu";

// Paragraphs whose bytes are not well-formed XML.
const std::string PControl = "<w:p w:rsidR=\"00F10001\"><w:r><w:t>a\x01b</w:t></w:r></w:p>";
// A UTF-8 lead byte followed by an ASCII byte instead of a continuation byte.
const std::string PNotUtf8 = "<w:p w:rsidR=\"00F10002\"><w:r><w:t>caf\xC3(</w:t></w:r></w:p>";
// The prefix zz is declared nowhere in the salvaged head or the skeleton's.
const std::string PUndeclared = "<w:p w:rsidR=\"00F10003\"><zz:r><w:t>z</w:t></zz:r></w:p>";
// A bare ampersand, which XML allows only as the start of a reference.
const std::string PAmpersand = "<w:p w:rsidR=\"00F10004\"><w:r><w:t>a & b</w:t></w:r></w:p>";
// The same attribute twice; the expectation keeps this paragraph's content but drops both
// attributes.
const std::string PDuplicate =
    "<w:p w:rsidR=\"00F10005\" w:rsidR=\"1\"><w:r><w:t>Twice</w:t></w:r></w:p>";
// The run and text end tags come in the wrong order.
const std::string PMismatch = "<w:p w:rsidR=\"00F10006\"><w:r><w:t>m</w:r></w:t></w:p>";
// A paragraph whose second text element's end tag became other markup (no "</w:p>").
const std::string PGarbledText =
    "<w:p w:rsidR=\"00L10001\"><w:r><w:t>Kept</w:t></w:r><w:r><w:t>Fa31C5245ype=\"dxa\"/>"
    "</w:tcPr><w:tab/>il</w:t></w:r>";
// What survives of PGarbledText: its first whole run. The expected output closes it with "</w:p>"
// without a blank, unlike Copied.
const std::string PGarbledTextKept = "<w:p w:rsidR=\"00L10001\"><w:r><w:t>Kept</w:t></w:r>";
// Paragraphs whose tags balance but whose second run's text element holds an element:
// an empty one, and a copy of earlier markup that a damaged stretch decoded into.
const std::string PTextChildStart = "<w:p w:rsidR=\"00L20001\"><w:r><w:t>Kept</w:t></w:r>";
// The tags balance, but w:t holds a w:b element. The expected output keeps PTextChildStart and
// closes it with a bare "</w:p>".
const std::string PTextChild =
    PTextChildStart + "<w:r><w:rPr><w:b/></w:rPr><w:t>a<w:b/>c</w:t></w:r></w:p>";
// The same check for instrText: a w:pPr copied into field code drops the second run while "Too"
// stays.
const std::string PInstrTextChild =
    "<w:p w:rsidR=\"00L20002\"><w:r><w:t>Too</w:t></w:r><w:r><w:instrText>x<w:pPr><w:pStyle "
    "w:val=\"H\"/></w:pPr>y</w:instrText></w:r></w:p>";
// A sound paragraph whose text holds references, a comment, a CDATA section and a
// processing instruction that look like tags, and a comment with a text start tag
// outside any text element.
const std::string PTextLookalikes =
    "<w:p w:rsidR=\"00L20003\"><w:r><w:t xml:space=\"preserve\">a &amp; &lt;w:b/&gt; "
    "<!-- <w:b/> --><![CDATA[<w:i/></w:t>]]><?pi <w:u/>?>c</w:t ></w:r><w:r><!-- <w:t> -->"
    "<w:tab/><w:t/><w:delText>d</w:delText></w:r></w:p>";
// A table with a stretch of inflated garbage in its only cell, and one with a good
// cell beside a damaged one.
const std::string TGarbage = "<w:tbl><w:tr><w:tc><w:p w:rsidR=\"00F20001\"><w:r><w:t>g\xFF\xFE"
                             "\x03</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
// A cell that is well-formed on its own, reused beside a damaged cell in TPartly and inside a
// row-level content control.
const std::string TGoodCell =
    "<w:tc><w:tcPr><w:tcW w:w=\"0\"/></w:tcPr><w:p w:rsidR=\"00F30001\"><w:r><w:t>Good</w:t>"
    "</w:r></w:p></w:tc>";
// Its second cell holds a control byte. The expectation keeps both cells but empties the damaged
// one to "<w:p/>", so the row keeps its cell count.
const std::string TPartly = "<w:tbl><w:tblPr/><w:tr>" + TGoodCell +
                            "<w:tc><w:tcPr><w:tcW w:w=\"0\"/></w:tcPr><w:p w:rsidR=\"00F30002\">"
                            "<w:r><w:t>bad\x02</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
// A paragraph whose second run went bad: the first keeps its text.
const std::string PPartly = "<w:p w:rsidR=\"00F40001\"><w:pPr><w:jc w:val=\"left\"/></w:pPr>"
                            "<w:r><w:t>Kept</w:t></w:r><w:r><w:t>lost\xC0</w:t></w:r></w:p>";

// Documents cut by damage: what was whole before the damage stays, closed after it.
const std::string Cell1 = "<w:tc><w:tcPr><w:tcW w:w=\"100\"/></w:tcPr><w:p w:rsidR=\"00E10001\">"
                          "<w:r><w:t>First</w:t></w:r></w:p></w:tc>";
// Ends with a self-closing paragraph, so a cut right after Cell2 still leaves two whole cells.
const std::string Cell2 = "<w:tc><w:p w:rsidR=\"00E10002\"><w:r><w:t>Second</w:t></w:r></w:p>"
                          "<w:p w:rsidR=\"00E10003\"/></w:tc>";
// Table properties and a two-column grid with no rows. Cut cases start from it to test how much of
// an open table survives.
const std::string TableHead = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>"
                              "<w:tblGrid><w:gridCol w:w=\"100\"/><w:gridCol w:w=\"100\"/>"
                              "</w:tblGrid>";
// A whole row of two whole cells, the part a cut later in the table must keep.
const std::string Row1 = "<w:tr w:rsidR=\"00E20001\">" + Cell1 + Cell2 + "</w:tr>";
// A row start with properties but no cell. When the cut falls before its first whole cell, the
// expectation drops the row.
const std::string Row2Start = "<w:tr w:rsidR=\"00E20002\"><w:trPr><w:jc w:val=\"left\"/></w:trPr>";
// An unclosed paragraph with properties, a whole run and a whole hyperlink; every cut case that
// uses it expects the part up to here kept.
const std::string CutParagraphStart =
    "<w:p w:rsidR=\"00E30001\"><w:pPr><w:jc w:val=\"left\"/></w:pPr><w:r><w:t>Whole</w:t></w:r>"
    "<w:hyperlink w:anchor=\"x\"><w:r><w:t>Link</w:t></w:r></w:hyperlink>";
// The form the rebuild closes a cut paragraph with: a blank and "</w:p>", the same shape Copied
// gives.
const std::string CutParagraphKept = CutParagraphStart + " </w:p>";
// What a damaged stream inflates to after its damage: bytes that are no document,
// with pieces of tags among them.
const std::string Garbage = "\x01\x9C\xF0<w:p w:rsidR=\"00E4\x02\"><w:r><w:t>Rep\x1B</w:t>"
                            "</w:p></w:tc></w:tr></w:tbl><w:p w:rsidR=\"\xFE<w:r><w:t>x</w:p>";

// Content controls at body level, and the cut cells of the layout: a table
// whose one cell holds the whole text.
std::string Control(const std::string& alias, const std::string& content) {
    // A block content control with an alias and the showingPlcHdr flag, used at body level, in
    // rows and nested in itself.
    return "<w:sdt><w:sdtPr><w:alias w:val=\"" + alias +
           "\"/><w:showingPlcHdr/></w:sdtPr><w:sdtContent>" + content + "</w:sdtContent></w:sdt>";
}
// Cell properties with a width and shading, which must survive when the cell is cut.
const std::string CutCellStart = "<w:tc><w:tcPr><w:tcW w:w=\"9000\"/><w:shd w:fill=\"EEEEEE\"/>"
                                 "</w:tcPr>";
// A run left open after a whole text and a tab; CutRunKept is how the rebuild closes it, with a
// bare "</w:r>".
const std::string CutRunStart = "<w:r><w:rPr><w:b/></w:rPr><w:t>Kept</w:t><w:tab/>";
const std::string CutRunKept = CutRunStart + "</w:r>";
// Bytes that are no document and hold no tag, as damage in the middle leaves them.
const std::string Noise = "\x01\x9C\xF0 \xFE\x02\x1B";

// One rebuild scenario. The expected body excludes section properties because the test appends
// them from either the salvaged end or the skeleton.
struct BodyCase {
    // Becomes the parameterized test's name and what PrintTo shows.
    const char* name;
    std::string body;     // the salvaged document's body content
    // When true, kSalvagedEnd is left off, and the expectation ends with the skeleton's section
    // properties instead of "<w:sectPr/>".
    bool cut;             // the salvaged document ends with the body content
    std::string expected; // the rebuilt body content, before its section properties
};

// Found by argument-dependent lookup, so gtest prints the case name instead of dumping the raw and
// partly binary body bytes on failure.
void PrintTo(const BodyCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<BodyCase> BodyCases() {
    // Names must be unique identifier-like strings because the instantiation uses them as test
    // names. Body-level paragraphs found by the forward scan are expected through Copied. Those
    // inside tables, cells and content controls, and those read back from a surviving end, keep
    // their own end tags.
    return {
        {"NoMarkers", "", false, ""},
        {"ParagraphTableParagraph", P1 + T1 + P2, false, Copied(P1) + T1 + Copied(P2)},
        {"SelfClosingParagraphThenParagraph", "<w:p w:rsidR=\"00C10001\"/>" + P2, false,
         Copied(P2)},
        {"LastParaStartNotCopied", P1 + "<w:p w:rsidR=\"00C10002\"/>", false, Copied(P1)},
        {"CutParagraphAtTheEnd", P1 + "<w:p w:rsidR=\"00C10003\"><w:r><w:t>cu", true, Copied(P1)},
        {"TwoTablesInARow", T1 + T2, false, T1 + T2},
        {"NestedTableCopiedWhole", P1 + TN + P2, false, Copied(P1) + TN + Copied(P2)},
        {"TextBoxParagraphCopiedWhole", PBox + P2, false, Copied(PBox) + Copied(P2)},
        {"TextBoxHoldingATableCopiedWhole", P1 + PBoxTable + P2, false,
         Copied(P1) + Copied(PBoxTable) + Copied(P2)},
        {"CutTextBoxParagraphKeepsItsWholeInnerParagraphs", P2 + PBoxCut, true,
         Copied(P2) + Copied(PBoxInner)},
        {"NotWellFormedParagraphsLeftOut",
         P1 + PControl + PNotUtf8 + PUndeclared + PAmpersand + PMismatch + P2, false,
         Copied(P1) + Copied(P2)},
        // A text element whose end tag the damage garbled into other markup goes,
        // whole paragraph or cut; the whole runs before it stay.
        {"TextEndGarbledIntoMarkup", P1 + PGarbledText + "</w:p>" + P2, false,
         Copied(P1) + PGarbledTextKept + "</w:p>" + Copied(P2)},
        {"CutAfterATextEndGarbledIntoMarkup", P1 + PGarbledText + "<w:p00", true,
         Copied(P1) + PGarbledTextKept + " </w:p>"},
        // A text element that holds an element goes though the tags balance; the runs
        // before it stay, whole paragraph or cut.
        {"TextElementHoldingAnElement", P1 + PTextChild + PInstrTextChild + P2, false,
         Copied(P1) + PTextChildStart + "</w:p>" +
             "<w:p w:rsidR=\"00L20002\"><w:r><w:t>Too</w:t></w:r></w:p>" + Copied(P2)},
        {"TextElementHoldingAnElementBeforeTheCut", PTextChild + CutParagraphStart + "<w:r><w:t>Ha",
         true, PTextChildStart + "</w:p>" + CutParagraphKept},
        {"CutParagraphWhoseWholeRunHoldsATextElementWithAnElement",
         P1 + PTextChild.substr(0, PTextChild.size() - 6) + "<w:r><w:t>Ha", true,
         Copied(P1) + PTextChildStart + "</w:p>"},
        {"TextThatOnlyLooksLikeTagsStands", P1 + PTextLookalikes + P2, false,
         Copied(P1) + Copied(PTextLookalikes) + Copied(P2)},
        {"NotWellFormedTableLeftOut", P1 + TGarbage + T2, false, Copied(P1) + T2},
        {"NameCutShortTakesTheNameOfItsEndTag",
         "<w:p w:rsidR=\"00H10001\"><w:r><w:t>One</w:t></w:r><w><w:t>Two</w:t></w:r></w:p>", false,
         "<w:p w:rsidR=\"00H10001\"><w:r><w:t>One</w:t></w:r><w:r><w:t>Two</w:t></w:r></w:p>"},
        {"LostEndTagDoesNotSwallowWhatFollows",
         P1 + "<w:p w:rsidR=\"00G10001\"><w:r><w:t>open" + P2 + "</w:p>" + T2, false,
         Copied(P1) + Copied(P2) + T2},
        {"WellFormedPartsOfADamagedCopyKept", PDuplicate + TPartly + PPartly, false,
         "<w:p><w:r><w:t>Twice</w:t></w:r></w:p>" + ("<w:tbl><w:tblPr/><w:tr>" + TGoodCell) +
             "<w:tc><w:tcPr><w:tcW w:w=\"0\"/></w:tcPr><w:p/></w:tc></w:tr></w:tbl>" +
             "<w:p w:rsidR=\"00F40001\"><w:pPr><w:jc w:val=\"left\"/></w:pPr><w:r><w:t>Kept"
             "</w:t></w:r></w:p>"},
        {"CutAfterAWholeCellHoldingANestedTable", P1 + TN_Head, true,
         Copied(P1) + TN_Head + "</w:tr></w:tbl>"},
        {"CutNestedTableAfterItsInnerEnd", P2 + TN_Head + "</w:tr><w:tr><w:tc><w:p>", true,
         Copied(P2) + TN_Head + "</w:tr></w:tbl>"},
        {"CutInsideTheSecondRow",
         P1 + TableHead + Row1 + Row2Start + Cell1 + "<w:tc><w:p w:rsidR=\"00E10004\"><w:r><w:t>Se",
         true, Copied(P1) + TableHead + Row1 + Row2Start + Cell1 + "</w:tr></w:tbl>"},
        {"CutInsideTheSecondRowBeforeAnyCell", TableHead + Row1 + Row2Start + "<w:tc><w:tcPr>",
         true, TableHead + Row1 + "</w:tbl>"},
        {"CutInsideACellBetweenItsParagraphs",
         TableHead + "<w:tr>" + Cell1 +
             "<w:tc><w:p w:rsidR=\"00E10005\"><w:r><w:t>Done</w:t>"
             "</w:r></w:p><w:p w:rsidR=\"00E10006\">",
         true,
         TableHead + "<w:tr>" + Cell1 +
             "<w:tc><w:p w:rsidR=\"00E10005\"><w:r><w:t>Done</w:t></w:r></w:p></w:tc></w:tr>"
             "</w:tbl>"},
        {"CutCellKeepsItsPropertiesParagraphsAndTheCutParagraphsRuns",
         P1 + TableHead + "<w:tr>" + CutCellStart + P2 + T1 + CutParagraphStart + CutRunStart +
             "<w:t>cu",
         true,
         Copied(P1) + TableHead + "<w:tr>" + CutCellStart + P2 + T1 + CutParagraphStart +
             CutRunKept + " </w:p></w:tc></w:tr></w:tbl>"},
        {"OneCellHoldingTheWholeText",
         TableHead + "<w:tr>" + CutCellStart + P1 + P2 + "<w:p w:rsidR=\"00E10009\"><w:r><w:t>x",
         true, TableHead + "<w:tr>" + CutCellStart + P1 + P2 + "</w:tc></w:tr></w:tbl>"},
        {"CutCellEndingWithATableGetsAParagraph",
         TableHead + "<w:tr>" + CutCellStart + P1 + T1 + "<w:p><w:pPr><w:jc w:val=\"left\"/>", true,
         TableHead + "<w:tr>" + CutCellStart + P1 + T1 + "<w:p/></w:tc></w:tr></w:tbl>"},
        {"CutCellWithoutTextLeftOut",
         TableHead + Row1 + "<w:tr>" + CutCellStart + "<w:p w:rsidR=\"00E1000A\"/><w:p><w:r><w:t>x",
         true, TableHead + Row1 + "</w:tbl>"},
        {"CutInsideTheFirstCellLeavesNoTable", P2 + TableHead + "<w:tr><w:tc><w:p><w:r><w:t>x",
         true, Copied(P2)},
        {"CutInsideARun", P1 + CutParagraphStart + "<w:r><w:rPr><w:b/></w:rPr><w:t>Hal", true,
         Copied(P1) + CutParagraphKept},
        {"CutRunKeepsTheWholeTextBeforeTheDamage",
         CutParagraphStart + "<w:r><w:rPr><w:b/></w:rPr><w:t>Kept</w:t><w:tab/><w:t>too</w:t>"
                             "<w:drawing><wp:inline><wp:extent cx=\"1\"/><a:graphic>",
         true,
         CutParagraphStart + "<w:r><w:rPr><w:b/></w:rPr><w:t>Kept</w:t><w:tab/><w:t>too</w:t>"
                             "</w:r> </w:p>"},
        {"CutRunWithoutWholeTextLeftOut",
         CutParagraphStart + "<w:r><w:rPr><w:b/></w:rPr><w:drawing><wp:inline><wp:extent/>", true,
         CutParagraphKept},
        {"CutInsideARunOfAHyperlink", CutParagraphStart + "<w:hyperlink><w:r><w:t>Ha", true,
         CutParagraphKept},
        {"CutParagraphWithOnlyItsPropertiesLeftOut",
         P1 + "<w:p w:rsidR=\"00E30002\"><w:pPr><w:jc w:val=\"left\"/></w:pPr><w:r><w:t>", true,
         Copied(P1)},
        {"CutInsideANestedTable",
         P1 + TableHead + "<w:tr>" + Cell1 +
             "<w:tc><w:tbl><w:tr><w:tc><w:p w:rsidR=\"00E10007\"><w:r><w:t>Inner</w:t></w:r>"
             "</w:p></w:tc></w:tr><w:tr><w:tc><w:p><w:r><w:t>In",
         true,
         Copied(P1) + TableHead + "<w:tr>" + Cell1 +
             "<w:tc><w:tbl><w:tr><w:tc><w:p w:rsidR=\"00E10007\"><w:r><w:t>Inner</w:t></w:r>"
             "</w:p></w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr></w:tbl>"},
        {"CutCellOfANestedTableKeptTheSameWay",
         TableHead + "<w:tr>" + CutCellStart + "<w:tbl><w:tr>" + CutCellStart + P1 +
             CutParagraphStart + CutRunStart + "<w:t>In",
         true,
         TableHead + "<w:tr>" + CutCellStart + "<w:tbl><w:tr>" + CutCellStart + P1 +
             CutParagraphStart + CutRunKept +
             " </w:p></w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr>"
             "</w:tbl>"},
        // What the damage runs through in a paragraph keeps its whole runs, closed.
        {"CutInsideAContentControlInAParagraph",
         CutParagraphStart + "<w:sdt><w:sdtPr><w:alias w:val=\"A\"/></w:sdtPr><w:sdtContent>"
                             "<w:r><w:t>Inside</w:t></w:r>",
         true,
         CutParagraphStart + "<w:sdt><w:sdtPr><w:alias w:val=\"A\"/></w:sdtPr><w:sdtContent>"
                             "<w:r><w:t>Inside</w:t></w:r></w:sdtContent></w:sdt> </w:p>"},
        {"CutInsideARunOfAHyperlinkAfterItsWholeRuns",
         CutParagraphStart + "<w:hyperlink r:id=\"\"><w:r><w:t>One</w:t></w:r>" + CutRunStart +
             "<w:t>Ha",
         true,
         CutParagraphStart + "<w:hyperlink r:id=\"\"><w:r><w:t>One</w:t></w:r>" + CutRunKept +
             "</w:hyperlink> </w:p>"},
        {"CutCellInsideAContentControl",
         TableHead + "<w:tr>" + CutCellStart + Control("Cell", P1 + "<w:p><w:r><w:t>x"), true,
         TableHead + "<w:tr>" + CutCellStart +
             "<w:sdt><w:sdtPr><w:alias w:val=\"Cell\"/><w:showingPlcHdr/></w:sdtPr><w:sdtContent>" +
             P1 + "</w:sdtContent></w:sdt><w:p/></w:tc></w:tr></w:tbl>"},
        {"CutInsideABlockContentControl",
         "<w:sdt><w:sdtPr><w:alias w:val=\"B\"/></w:sdtPr><w:sdtContent>" + P2 + CutParagraphStart +
             "<w:r><w:t>Ha",
         true, Copied(P2) + CutParagraphKept},
        {"CutInsideAContentControlAroundCells",
         TableHead + "<w:tr>" + Cell1 + "<w:sdt><w:sdtPr/><w:sdtContent>" + Cell2 + "<w:tc><w:p>",
         true, TableHead + "<w:tr>" + Cell1 + "</w:tr></w:tbl>"},
        {"DamageFollowedByGarbage", P1 + T1 + CutParagraphStart + "<w:r><w:t>da" + Garbage, true,
         Copied(P1) + T1 + CutParagraphKept},
        {"GarbageBetweenElements", P1 + T1 + Garbage, true, Copied(P1) + T1},
        {"WellFormedElementsAfterTheDamageStand",
         CutParagraphStart + "<w:r><w:t>da\x01" + Garbage + P2 + Garbage, true,
         CutParagraphKept + Copied(P2)},
        // Damage that the document's end survived: the cut piece keeps what it keeps
        // at the end of a cut document; the whole elements before the end, read back
        // from it, keep their own end tags.
        {"CutParagraphBeforeTheSurvivingEnd",
         P1 + CutParagraphStart + CutRunStart + "<w:t>da" + Noise + P2, false,
         Copied(P1) + CutParagraphStart + CutRunKept + " </w:p>" + P2},
        {"CutParagraphThenGarbageWithTagsBeforeTheSurvivingEnd",
         P1 + CutParagraphStart + "<w:r><w:t>da" + Garbage + P2, false,
         Copied(P1) + CutParagraphKept + P2},
        {"CutCellBeforeTheSurvivingEnd",
         P1 + TableHead + "<w:tr>" + CutCellStart + P2 + "<w:p><w:r><w:t>cu" + Noise + "</w:p>" +
             P1 + T2,
         false,
         Copied(P1) + TableHead + "<w:tr>" + CutCellStart + P2 + "</w:tc></w:tr></w:tbl>" + P1 +
             T2},
        // Content controls at body level stay whole; a damaged one gives way to what
        // it holds, a cut one too.
        {"BodyLevelContentControlsKeptWhole",
         P1 + Control("Name", P2 + T1) + Control("Outer", Control("Inner", P2)) + P1, false,
         Copied(P1) + Control("Name", P2 + T1) + Control("Outer", Control("Inner", P2)) +
             Copied(P1)},
        {"ContentControlInACutTextBoxIsNoBodyLevelControl",
         P2 + "<w:p w:rsidR=\"00D30001\"><w:r><w:pict><v:textbox><w:txbxContent>" +
             Control("Box", PBoxInner) + "<w:p w:rsidR=\"00D30002\"><w:r><w:t>cu",
         true, Copied(P2) + Copied(PBoxInner)},
        {"DamagedContentControlGivesWayToWhatItHolds", Control("Bad", PControl + P2) + T2, false,
         Copied(P2) + T2},
        {"ContentControlsInsideParagraphsAndRowsStayWhereTheyAre",
         "<w:p w:rsidR=\"00K10001\">" + Control("Run", "<w:r><w:t>In run</w:t></w:r>") +
             "</w:p><w:tbl><w:tr>" + Control("Cell", TGoodCell) + "</w:tr></w:tbl>",
         false,
         "<w:p w:rsidR=\"00K10001\">" + Control("Run", "<w:r><w:t>In run</w:t></w:r>") +
             " </w:p><w:tbl><w:tr>" + Control("Cell", TGoodCell) + "</w:tr></w:tbl>"},
    };
}

// Fixture shared by every body case.
class RebuildBody : public ::testing::TestWithParam<BodyCase> {
protected:
    // Sets the application-wide running flag before each case, so no value left by another test
    // carries over into the rebuild.
    void SetUp() override { GetApp().m_bProcessRunning = 1; }
};

// Rebuilds one case and checks the rewritten document, its well-formedness and the packed archive.
TEST_P(RebuildBody, WritesHeadAndCopiedElements) {
    const BodyCase& c = GetParam();
    TempDir dir;
    // The skeleton folder name holds a blank, so paths with spaces pass through unpacking, the
    // rebuild and zipping.
    const fs::path skeleton = dir.path() / "Sample Dotx";
    const fs::path salvaged = dir.path() / "input.dotx";
    // The skeleton is unpacked fresh for each case, because the rebuild rewrites its
    // word/document.xml in place.
    ASSERT_TRUE(rebuildtest::unpackSkeleton(skeleton));
    const std::string skeletonDoc = readFile(skeleton / "word/document.xml");
    // Everything before "<w:body>": the XML declaration and the document start tag. If "<w:body>"
    // were missing, find gives npos and the whole document would be taken.
    const std::string head = skeletonDoc.substr(0, skeletonDoc.find("<w:body>"));
    // The expectation below drops this final '>' to splice in AddedDeclarations, so the head must
    // end in the start tag's '>'.
    ASSERT_EQ(head.back(), '>');

    // Only word/document.xml is written; the salvaged folder holds no other part.
    fs::create_directories(salvaged / "word");
    writeFile(salvaged / "word/document.xml",
              SalvagedStart() + c.body + (c.cut ? "" : std::string(kSalvagedEnd)));
    DocXml doc;
    // Each call depends on the previous one: markers are scanned from the opened bytes, and
    // table-inner markers are removed before the rebuild reads them.
    ASSERT_TRUE(doc.Open(salvaged / "word/document.xml"));
    doc.ScanMarkers();
    doc.RemoveTableInnerMarkers();
    EXPECT_TRUE(doc.RebuildPackage(salvaged, skeleton));
    // The rebuild is expected to consume every marker it was given.
    EXPECT_TRUE(doc.m_markers.empty());

    // The body ends with the salvaged document's section properties, or with the
    // skeleton's when they were lost.
    const std::size_t sections = skeletonDoc.rfind("<w:sectPr");
    ASSERT_NE(sections, std::string::npos);
    const std::string skeletonSections =
        skeletonDoc.substr(sections, skeletonDoc.rfind("</w:body>") - sections);
    // Read from the skeleton folder, where the rebuild writes its result.
    const std::string rebuilt = readFile(skeleton / "word/document.xml");
    // Head without its '>', then AddedDeclarations, then '>'. For a whole case the section
    // properties are the salvaged "<w:sectPr/>"; for a cut case they are the skeleton's.
    const std::string expected =
        head.substr(0, head.size() - 1) + AddedDeclarations() + ">" + "<w:body>" + c.expected +
        (c.cut ? skeletonSections : std::string("<w:sectPr/>")) + "</w:body></w:document>";
    EXPECT_EQ(rebuilt, expected);
    // Byte equality alone cannot show that the expectations themselves are well-formed XML;
    // xmllint checks that when present.
    if (rebuildtest::haveXmllint()) {
        EXPECT_TRUE(rebuildtest::wellFormed(skeleton / "word/document.xml"));
    }

    // The rebuilt package packs and reads back, the content types first.
    const fs::path archive = dir.path() / "RepFile.Dotx";
    // ZipFolder reports success as the integer 1.
    EXPECT_EQ(DocXml::ZipFolder(archive, skeleton), 1);
    const auto entries = ziptest::readEntries(archive);
    ASSERT_TRUE(entries.has_value());
    // The unpacked skeleton's file count. The rebuild is expected to neither add nor drop a part.
    ASSERT_EQ(entries->size(), 11u);
    // [Content_Types].xml must be the archive's first entry.
    EXPECT_EQ(entries->front().name, "[Content_Types].xml");
    bool found = false;
    for (const auto& entry : *entries)
        if (entry.name == "word/document.xml") {
            found = true;
            // The archived entry must hold exactly the bytes the rebuild wrote.
            EXPECT_EQ(entry.bytes, rebuilt);
        }
    EXPECT_TRUE(found);
    // infoZipTests gives no value when its tool is unavailable, so only an explicit failed archive
    // test fails here.
    EXPECT_NE(ziptest::infoZipTests(archive), std::optional<bool>(false));
}

// Names each instance after its case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, RebuildBody, ::testing::ValuesIn(BodyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the head's declarations ----

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document xmlns:ve=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";

// One salvaged start tag and the exact text DeclareSalvagedNamespaces is expected to add to kHead.
struct HeadCase {
    const char* name;
    std::string salvaged;
    std::string added; // what comes between the head's last declaration and its ">"
};

void PrintTo(const HeadCase& c, std::ostream* os) {
    *os << c.name;
}

// kHead declares w and binds the markup-compatibility namespace to ve, not mc. The cases therefore
// show a w redeclared under another URI left out, and mc:Ignorable written under the salvaged
// prefix when mc itself is added.
std::vector<HeadCase> HeadCases() {
    // Kept declarations come out one blank apart, with quotes as written. The cases drop a prefix
    // starting with xml, a value with a reference, an empty value, a value with a tab, and an
    // Ignorable under an undeclared prefix. A URI with blanks is dropped along with the Ignorable
    // that names its prefix, while a self-closing tag still yields its default namespace.
    return {
        {"AddsOnlyWhatTheHeadLacks",
         "<w:document xmlns:w=\"urn:other\" xmlns:w14=\"urn:w14\"\n\txmlns:wps='urn:wps' "
         "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
         "mc:Ignorable=\"w14 wps\" w:conformance=\"x\"><w:body>",
         " xmlns:w14=\"urn:w14\" xmlns:wps='urn:wps' "
         "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
         "mc:Ignorable=\"w14 wps\""},
        {"IgnorableUnderTheHeadsOwnPrefix",
         "<w:document xmlns:w14=\"urn:w14\" ve:Ignorable=\"w14\">",
         " xmlns:w14=\"urn:w14\" "
         "ve:Ignorable=\"w14\""},
        {"UnsafeDeclarationsPassedOver",
         "<w:document xmlns:xmlx=\"urn:a\" xmlns:b=\"urn:b&amp;c\" xmlns:c=\"\" "
         "xmlns:d=\"urn:d\" x:Ignorable=\"d\" xmlns:e=\"urn:\te\">",
         " xmlns:d=\"urn:d\""},
        {"DefaultNamespaceTakenOver", "<w:document xmlns=\"urn:default\"/>",
         " xmlns=\"urn:default\""},
        {"NamespaceNameThatIsNoUriLeftOutWithItsIgnorable",
         "<w:document xmlns:w14=\"urn:  w14\" xmlns:d=\"urn:d\" ve:Ignorable=\"w14\">",
         " xmlns:d=\"urn:d\""},
    };
}

class HeadDeclarations : public ::testing::TestWithParam<HeadCase> {};

// Checks the exact added text first; only the xmllint part depends on the tool.
TEST_P(HeadDeclarations, AddsTheSalvagedDeclarations) {
    const HeadCase& c = GetParam();
    const std::string head = docxml::DeclareSalvagedNamespaces(kHead, c.salvaged);
    // The expected head is kHead with the added text inserted before its closing '>'.
    EXPECT_EQ(head, std::string(kHead.substr(0, kHead.size() - 1)) + c.added + ">");
    // Skipping after the string check still leaves that check counted when xmllint is missing.
    if (!rebuildtest::haveXmllint())
        GTEST_SKIP() << "xmllint is not installed";
    TempDir dir;
    writeFile(dir.path() / "d.xml", head + "<w:body/></w:document>");
    EXPECT_TRUE(rebuildtest::wellFormed(dir.path() / "d.xml"));
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadDeclarations, ::testing::ValuesIn(HeadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// When the salvaged bytes hold no complete document start tag, a fixed set of common prefixes is
// expected instead of anything taken from the salvage.
TEST(HeadDeclarationsFallback, DeclaresCommonPrefixesWithoutTheSalvagedStartTag) {
    // No start tag at all (the document lost its beginning), and one cut off.
    for (const std::string& salvaged :
         {std::string("<w:p w:rsidR=\"1\" w14:paraId=\"2\"></w:p></w:body>"),
          std::string("<?xml version=\"1.0\"?><w:document xmlns:w14=\"urn:w14")}) {
        // The second input's w14 URI is cut off, so it must not be used; the check below expects
        // the full wordml URI instead.
        const std::string head = docxml::DeclareSalvagedNamespaces(kHead, salvaged);
        // The skeleton head must come first unchanged, up to but not including its '>'.
        ASSERT_EQ(head.compare(0, kHead.size() - 1, kHead.substr(0, kHead.size() - 1)), 0);
        // Only presence is checked, not order or the exact values of the other prefixes.
        for (const char* expected :
             {" xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"",
              " xmlns:wp14=", " xmlns:wps=", " xmlns:w15=", " xmlns:mc=", " mc:Ignorable=\""})
            EXPECT_NE(head.find(expected), std::string::npos) << expected;
        if (rebuildtest::haveXmllint()) {
            TempDir dir;
            // The body uses w14, wp14 and wps, so xmllint rejects the file unless the fallback
            // actually declared them.
            writeFile(dir.path() / "d.xml",
                      head + "<w:body><w:p w14:paraId=\"1\" wp14:x=\"2\" wps:y=\"3\"/>"
                             "</w:body></w:document>");
            EXPECT_TRUE(rebuildtest::wellFormed(dir.path() / "d.xml"));
        }
    }
}

// With no document start tag in the head there is nowhere to add declarations; the head comes back
// as given.
TEST(HeadDeclarationsFallback, HeadWithoutStartTagStaysAsItIs) {
    EXPECT_EQ(docxml::DeclareSalvagedNamespaces("<?xml version=\"1.0\"?>\r\n",
                                                "<w:document xmlns:a=\"urn:a\">"),
              "<?xml version=\"1.0\"?>\r\n");
}

struct WholeCase {
    const char* bytes; // up to the paragraph's "</w:p>"
    // Whether the bytes up to the appended "</w:p>" form one paragraph with balanced nesting.
    bool whole;
};

// Prints the raw bytes, because these cases have no names.
void PrintTo(const WholeCase& c, std::ostream* os) {
    *os << c.bytes;
}

class WholeParagraph : public ::testing::TestWithParam<WholeCase> {};

TEST_P(WholeParagraph, FollowsTheNestingOfTheTags) {
    // The "xx" and "yy" keep the checked range away from the string's ends. The end passed is
    // where "</w:p>" begins: for "<w:p><w:r>" the string is 20 bytes long and the end is 12.
    const std::string bytes = std::string("xx") + GetParam().bytes + "</w:p>yy";
    EXPECT_EQ(docxml::IsWholeParagraph(bytes, 2, bytes.size() - 8), GetParam().whole)
        << GetParam().bytes;
}

// The cases accept a self-closing paragraph followed by the paragraph the end closes, and '>' in
// quoted values or inside comments, CDATA and processing instructions. They refuse an unmatched
// end tag, unclosed or mismatched children, a cut tag or comment, a start other than w:p, and an
// empty range.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeParagraph,
    ::testing::Values(WholeCase{"<w:p w:rsidR=\"1\"><w:r><w:t>a</w:t></w:r>", true},
                      WholeCase{"<w:p w:rsidR=\"1\"/><w:p><w:r/>", true},
                      WholeCase{"<w:p a='>' b=\"/>\"><!-- </w:r> --><![CDATA[<x>]]><?pi <y>?>",
                                true},
                      WholeCase{"<w:p w:rsidR=\"1\"/></w:txbxContent>", false},
                      WholeCase{"<w:p><w:r>", false}, WholeCase{"<w:p><w:r></w:t>", false},
                      WholeCase{"<w:p><w:tbl><w:tr></w:tr>", false},
                      WholeCase{"<w:p><w:r><w:t", false}, WholeCase{"<w:p><!-- cut", false},
                      WholeCase{"<w:r></w:r>", false}, WholeCase{"", false}));

// A paragraph with kMaxCopyDepth nested elements below it is refused for depth. The same start
// judged alone (bytes 0 to 5) is accepted, which shows the refusal comes from the nesting and not
// from the bytes past the range.
TEST(WholeParagraphDepth, DeepNestingIsRefused) {
    std::string bytes = "<w:p>";
    for (std::size_t i = 0; i < docxml::kMaxCopyDepth; ++i)
        bytes += "<a>";
    for (std::size_t i = 0; i < docxml::kMaxCopyDepth; ++i)
        bytes += "</a>";
    EXPECT_FALSE(docxml::IsWholeParagraph(bytes, 0, bytes.size()));
    EXPECT_TRUE(docxml::IsWholeParagraph(bytes, 0, 5));
}

struct SectionCase {
    const char* name;
    std::string doc;
    // No value when the body has no final section properties that can be taken whole.
    std::optional<std::string> sections;
};

void PrintTo(const SectionCase& c, std::ostream* os) {
    *os << c.name;
}

class FinalSections : public ::testing::TestWithParam<SectionCase> {};

// Checks that FinalSectionProperties picks out the body's final section properties only when they
// nest properly.
TEST_P(FinalSections, AreTheBodysLastElementWhenItNests) {
    const auto found = docxml::FinalSectionProperties(GetParam().doc);
    // The found text is turned into an owned string so it compares directly with the expected
    // optional.
    EXPECT_EQ(found ? std::optional<std::string>(std::string(*found)) : std::nullopt,
              GetParam().sections);
}

// Holds a nested sectPr inside sectPrChange, so searching back for the last "<w:sectPr" would land
// on the inner one; the outer element must come back whole.
const std::string kRevisedSections = "<w:sectPr w:rsidR=\"1\"><w:pgSz w:w=\"11906\"/>"
                                     "<w:sectPrChange w:id=\"1\"><w:sectPr><w:pgSz w:w=\"12240\"/>"
                                     "</w:sectPr></w:sectPrChange></w:sectPr>";

// Trailing whitespace before "</w:body>" is allowed. A sectPr inside a paragraph's properties, an
// unclosed child, a missing body end or a cut-off start each give no result.
INSTANTIATE_TEST_SUITE_P(
    Cases, FinalSections,
    ::testing::Values(SectionCase{"WithARevisionOfItsOwn",
                                  P1 + kRevisedSections + "\r\n </w:body></w:document>",
                                  kRevisedSections},
                      SectionCase{"Empty", P1 + "<w:sectPr/></w:body>", "<w:sectPr/>"},
                      SectionCase{"ParagraphSectionsAreNotTheBodys",
                                  "<w:p><w:pPr><w:sectPr/></w:pPr></w:p></w:body>", std::nullopt},
                      SectionCase{"Damaged",
                                  P1 + "<w:sectPr><w:pgSz w:w=\"1\"></w:sectPr></w:body>",
                                  std::nullopt},
                      SectionCase{"NoBodyEnd", P1 + "<w:sectPr/>", std::nullopt},
                      SectionCase{"CutOffStart", "w:pgSz/></w:sectPr></w:body>", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// MatchingTableEnd returns where the matching "</w:tbl>" begins, counting nested tables: 2 +
// TN.size() - 8 for TN placed at 2. An unclosed trailing table or TN_Head without its outer end
// gives npos.
TEST(MatchingTableEnd, CountsNestedTables) {
    const std::string doc = "xx" + TN + "<w:tbl>";
    EXPECT_EQ(docxml::MatchingTableEnd(doc, 2), 2 + TN.size() - 8);
    EXPECT_EQ(docxml::MatchingTableEnd(doc, 2 + TN.size()), std::string_view::npos);
    EXPECT_EQ(docxml::MatchingTableEnd(TN_Head, 0), std::string_view::npos);
}

// The symbolic link inside the tree must be removed as a link; the folder it points to and that
// folder's file must survive.
TEST(ShellDeleteFolder, RemovesTheTreeButNotWhatLinksLeadTo) {
    TempDir dir;
    const fs::path outside = dir.path() / "outside";
    const fs::path tree = dir.path() / "tree";
    fs::create_directories(outside);
    writeFile(outside / "keep.txt", "keep");
    fs::create_directories(tree / "a/b");
    writeFile(tree / "a/b/file.txt", "x");
    fs::create_directory_symlink(outside, tree / "a/link");
    EXPECT_TRUE(ShellDeleteFolder(tree));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ(readFile(outside / "keep.txt"), "keep");
}

// A missing folder must fail and write exactly one line to stderr that contains its path.
TEST(ShellDeleteFolder, MissingFolderFailsWithOneLineNamingIt) {
    TempDir dir;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(ShellDeleteFolder(dir.path() / "absent"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find((dir.path() / "absent").string()), std::string::npos);
    // Exactly one newline, so the message is neither split across lines nor repeated.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

} // namespace
