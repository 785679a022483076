// Walking a sheet's XML in slices: the same children and errors however the text is cut.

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

// The text in one piece.
Walk WalkWhole(const std::string& xml, std::string_view parent) {
  return WalkInPieces(xml, parent, std::max<size_t>(xml.size(), 1));
}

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
      {"child closing name cut", "<sheetData><row></row", "незакрытый тег (байт 16)"},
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

// Children that hold elements of their own name, a list whose start tag also stands in a comment
// before it, and blanks between elements are walked as they stand.
TEST(XmlSlices, NestingAndCommentsDoNotMisleadTheWalk) {
  const struct {
    const char* name;
    const char* xml;
    std::vector<std::string> children;
  } cases[] = {
      {"child nested in its own name",
       "<sheetData><g a=\"1\"><g/><g>x</g></g><g a=\"2\"/></sheetData>",
       {"<g a=\"1\"><g/><g>x</g></g>", "<g a=\"2\"/>"}},
      {"list in a comment first",
       "<w><!-- <sheetData><row/></sheetData> --><sheetData><row r=\"1\"/></sheetData></w>",
       {"<row r=\"1\"/>"}},
      {"blanks between spans kept",
       "<sheetData><p><s>a</s> <s>b</s></p></sheetData>",
       {"<p><s>a</s> <s>b</s></p>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t piece : kPieces) {
      SCOPED_TRACE(piece);
      const Walk w = WalkInPieces(c.xml, "sheetData", piece);
      ASSERT_TRUE(w.status) << w.status.message();
      EXPECT_EQ(w.children, c.children);
    }
  }
}

// Hostile nesting and sizes are refused with a message at the byte where they lie, without
// taking the stack or the memory: elements nested past the limit (in a child or around the
// list), a child larger than a slice may be, end tags that close nothing or something else.
TEST(XmlSlices, DeepNestingAndHugeChildrenAreRefused) {
  std::string deep = "<sheetData><row>";
  for (int i = 0; i < 100000; ++i) deep += "<span>";
  std::string around;
  for (int i = 0; i < 100000; ++i) around += i % 2 ? "<b>" : "<a>";
  const std::string huge = "<sheetData><row><t>" + std::string(kMaxXmlSlice, 'x') + "</t></row>";
  const struct {
    const char* name;
    std::string xml;
    const char* message;
  } cases[] = {
      {"deep child", deep, "вложены глубже 256 уровней (байт 1540)"},
      {"deep around the list", around, "вложены глубже 256 уровней (байт 768)"},
      {"huge child", huge, "элемент row длиннее 4 МБ (байт 11)"},
      {"end tag of another element", "<sheetData><row/></row></sheetData>",
       "закрывающий тег row вместо sheetData (байт 17)"},
      {"end tag of nothing", "</sheetData>", "закрывающий тег sheetData без открывающего (байт 0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t piece : {size_t{4096}, size_t{256} << 10, c.xml.size()}) {
      SCOPED_TRACE(piece);
      const Walk w = WalkInPieces(c.xml, "sheetData", piece);
      ASSERT_FALSE(w.status);
      EXPECT_NE(w.status.message().find(c.message), std::string::npos) << w.status.message();
    }
  }
}

}  // namespace
}  // namespace vantrel
