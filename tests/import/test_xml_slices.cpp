#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "import/xml_slices.h"

namespace vantrel {
namespace {

struct Walk {
  Status status;
  std::vector<std::string> children;  // each child as pugixml writes it back
  std::vector<double> done;
};

Walk WalkWhole(std::string xml, std::string_view parent) {
  Walk w;
  w.status = ForEachChildElement(xml, parent, "part.xml", [&](pugi::xml_node c, double done) {
    std::ostringstream out;
    c.print(out, "", pugi::format_raw);
    w.children.push_back(out.str());
    w.done.push_back(done);
    return Status::Ok();
  });
  return w;
}

// The same text handed over `piece` bytes at a time.
Walk WalkInPieces(const std::string& xml, std::string_view parent, size_t piece) {
  Walk w;
  size_t at = 0;
  const TextPieces pieces = [&](std::string& text) -> Result<size_t> {
    const size_t n = std::min(piece, xml.size() - at);
    text.append(xml, at, n);
    at += n;
    return n;
  };
  w.status =
      ForEachChildElement(pieces, xml.size(), parent, "part.xml", [&](pugi::xml_node c, double d) {
        std::ostringstream out;
        c.print(out, "", pugi::format_raw);
        w.children.push_back(out.str());
        w.done.push_back(d);
        return Status::Ok();
      });
  return w;
}

constexpr size_t kPieces[] = {1, 2, 3, 5, 8, 13, 64, 4096};

// Odd but valid sheet XML: prefixes, attributes in any order and with '>' or a closing tag in
// their values, self-closing elements, comments, instructions and character data that hold what
// looks like a row's end, entities, and blanks and line ends between everything.
const char* kOddSheet =
    "<?xml version=\"1.0\"?>\n<x:worksheet xmlns:x=\"urn:s\"><x:sheetPr/>"
    "<x:sheetData attr='a>b'>\n"
    "  <x:row spans=\"1:2\" r=\"1\"><x:c t=\"s\" r=\"A1\"><x:v>0</x:v></x:c><x:c "
    "r=\"B1\"/></x:row>\n"
    "  <!-- </x:row> a comment between rows -->\n"
    "  <?pi </x:row>?>\n"
    "  <x:row r='2' note=\"&lt;/x:row&gt; > &quot;\"><x:c r=\"A2\" t=\"str\"><x:v>&amp;&#x41;&#66;"
    "</x:v></x:c></x:row>"
    "<x:row r=\"3\"/>"
    "<x:row r=\"4\"><x:c r=\"A4\" t=\"inlineStr\"><x:is><x:t><![CDATA[</x:row> <b>]]></x:t></x:is>"
    "</x:c><!-- </x:row> --></x:row>\r\n"
    "<x:rowBreaks/>"
    "</x:sheetData><x:pageMargins/></x:worksheet>";

TEST(XmlSlices, ATextInPiecesGivesTheSameChildrenAsTheWholeText) {
  const struct {
    const char* name;
    std::string xml;
    const char* parent;
    size_t children;
  } cases[] = {
      {"odd sheet", kOddSheet, "sheetData", 5},
      {"empty list", "<worksheet><sheetData/></worksheet>", "sheetData", 0},
      {"list with blanks only", "<sst count=\"0\">\n \n</sst>", "sst", 0},
      {"prefixed list and items", "<s:sst xmlns:s=\"u\"><s:si><s:t>a</s:t></s:si></s:sst>", "sst",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Walk whole = WalkWhole(c.xml, c.parent);
    ASSERT_TRUE(whole.status) << whole.status.message();
    ASSERT_EQ(whole.children.size(), c.children);
    for (size_t piece : kPieces) {
      SCOPED_TRACE(piece);
      const Walk w = WalkInPieces(c.xml, c.parent, piece);
      ASSERT_TRUE(w.status) << w.status.message();
      EXPECT_EQ(w.children, whole.children);
      EXPECT_EQ(w.done, whole.done);
    }
  }
  // The odd sheet's texts are decoded as they stand.
  const Walk whole = WalkWhole(kOddSheet, "sheetData");
  EXPECT_EQ(whole.children[1],
            "<x:row r=\"2\" note=\"&lt;/x:row> > &quot;\"><x:c r=\"A2\" t=\"str\"><x:v>&amp;AB"
            "</x:v></x:c></x:row>");
  EXPECT_NE(whole.children[3].find("<![CDATA[</x:row> <b>]]>"), std::string::npos)
      << whole.children[3];
}

TEST(XmlSlices, DamageIsToldAlikeAtTheSamePlaceWhateverThePieces) {
  const struct {
    const char* name;
    const char* xml;
    const char* message;
  } cases[] = {
      {"no list", "<worksheet><sheetDataX/></worksheet>", "нет элемента sheetData (байт 0)"},
      {"list tag cut", "<worksheet><sheetData a=\"", "незакрытый тег (байт 11)"},
      {"list not closed", "<sheetData><row/>", "sheetData не закрыт (байт 0)"},
      {"comment not closed", "<sheetData><row/><!-- x", "незакрытый комментарий (байт 17)"},
      {"child tag cut", "<sheetData><row r=\"1", "незакрытый тег (байт 11)"},
      {"child not closed", "<sheetData><row><c/>", "row не закрыт (байт 11)"},
      {"child closing name cut", "<sheetData><row></row", "row не закрыт (байт 11)"},
      {"child closing tag cut", "<sheetData><row></row x", "незакрытый тег (байт 16)"},
      {"no element", "<sheetData>< row/></sheetData>", "не элемент (байт 11)"},
      {"child damaged", "<sheetData><row></row><row><c></d></row></sheetData>",
       "mismatch (байт 32)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Walk whole = WalkWhole(c.xml, "sheetData");
    ASSERT_FALSE(whole.status);
    EXPECT_NE(whole.status.message().find(c.message), std::string::npos) << whole.status.message();
    for (size_t piece : kPieces) {
      SCOPED_TRACE(piece);
      const Walk w = WalkInPieces(c.xml, "sheetData", piece);
      EXPECT_EQ(w.status.message(), whole.status.message());
      EXPECT_EQ(w.children, whole.children);
    }
  }
}

}  // namespace
}  // namespace vantrel
