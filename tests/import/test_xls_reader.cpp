// Excel 97-2003 workbooks read like the other kinds: stored formula results, truth values and
// error values by their names, dates by the one conversion every reader uses, texts of any
// length; damaged containers and records refused with a message.
#include <gtest/gtest.h>

#include "import/cell_text.h"
#include "import/xls_table.h"
#include "support/workbook_files.h"
#include "support/xls_files.h"

namespace vantrel {
namespace {

using testing::TempFolder;
using testing::XlsBook;

Result<XlsTable> ReadBook(const XlsBook& book, const std::string& name = "book.xls") {
  TempFolder dir;
  testing::WriteFile(dir / name, testing::XlsFile(book));
  CellTextOptions o;
  o.separator = ',';
  return XlsReadTable({1, 1, (dir / name).string()}, o, {});
}

// Each case in its own row, in column B.
TEST(XlsReader, ErrorsBooleansAndResultsAsInOtherKinds) {
  using namespace testing;
  using Records = std::string (*)(int row);
  const struct {
    Records records;
    const char* text;
  } cases[] = {
      {[](int r) { return BoolErr(r, 1, 0x2A, true); }, "#N/A"},
      {[](int r) { return BoolErr(r, 1, 0x07, true); }, "#DIV/0!"},
      {[](int r) { return BoolErr(r, 1, 0x0F, true); }, "#VALUE!"},
      {[](int r) { return BoolErr(r, 1, 0x00, true); }, "#NULL!"},
      {[](int r) { return BoolErr(r, 1, 1, false); }, "True"},
      {[](int r) { return BoolErr(r, 1, 0, false); }, "False"},
      {[](int r) { return Formula(r, 1, 0, NumberResult(42.5)); }, "42,5"},
      {[](int r) { return Formula(r, 1, 0, KindResult(1, 1)); }, "True"},
      {[](int r) { return Formula(r, 1, 0, KindResult(2, 0x2A)); }, "#N/A"},
      {[](int r) { return Formula(r, 1, 0, KindResult(2, 0x24)); }, "#NUM!"},
      // A text result follows in a STRING record, after a shared formula if there is one.
      {[](int r) {
         return Formula(r, 1, 0, KindResult(0)) + BiffRecord(0x04BC, std::string(10, '\0')) +
                StringRecord(u"flow");
       },
       "flow"},
      {[](int r) { return Formula(r, 1, 0, KindResult(3)); }, ""},
      {[](int r) { return Number(r, 1, 0, 1234.5); }, "1234,5"},
      {[](int r) { return Rk(r, 1, 0, (static_cast<uint32_t>(-7) << 2) | 2); }, "-7"},
      {[](int r) { return Rk(r, 1, 0, (12345u << 2) | 3); }, "123,45"},
  };
  XlsBook book;
  for (size_t i = 0; i < std::size(cases); ++i) book.sheet += cases[i].records(static_cast<int>(i));
  auto t = ReadBook(book);
  ASSERT_TRUE(t) << t.message();
  EXPECT_EQ(t->XLSrows(), static_cast<int>(std::size(cases)));
  EXPECT_EQ(t->XLScols(), 2);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(t->Cell(2, static_cast<int>(i) + 2), cases[i].text) << "case " << i;
    EXPECT_EQ(t->Cell(1, static_cast<int>(i) + 2), "") << "case " << i;
  }
}

TEST(XlsReader, DatesAreTheOtherReadersDates) {
  using namespace testing;
  XlsBook book;
  book.formats = {{164, u"dd/mm/yyyy\\ hh:mm:ss"}};
  book.xfFormats = {0, 14, 164, 2};
  const struct {
    double serial;
    int xf;
    const char* text;
  } cases[] = {
      {2958465, 1, "31.12.9999"},
      {73110, 1, "01.03.2100"},
      {73109.5, 2, "28.02.2100 12:00:00"},
      {59 + 86399.0 / 86400, 2, "28.02.1900 23:59:59"},
      {61, 1, "01.03.1900"},
      {45000.25, 2, "15.03.2023 6:00:00"},
      {0.75, 2, "18:00:00"},
      {60, 1, "60"},              // the 1900 system's 29 February, which no calendar has
      {45000.25, 3, "45000,25"},  // a number format
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    book.sheet += Number(static_cast<int>(i), 0, cases[i].xf, cases[i].serial);
  }
  auto t = ReadBook(book);
  ASSERT_TRUE(t) << t.message();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(t->Cell(1, static_cast<int>(i) + 2), cases[i].text);
    if (cases[i].xf != 3) {
      EXPECT_EQ(t->Cell(1, static_cast<int>(i) + 2),
                WorkbookDateText(cases[i].serial, false, {}).value_or(cases[i].text));
    }
  }
  // The 1904 system counts from its own epoch.
  book.date1904 = true;
  book.sheet = Number(0, 0, 1, 1) + Number(1, 0, 1, 1461);
  t = ReadBook(book);
  ASSERT_TRUE(t) << t.message();
  EXPECT_EQ(t->Cell(1, 2), "02.01.1904");
  EXPECT_EQ(t->Cell(1, 3), "01.01.1908");
}

// Shared strings past a record's 8,224 bytes run on in CONTINUE records; a text of 20,000
// characters comes back whole, in one-byte and in two-byte characters alike.
TEST(XlsReader, LongTextsComeBackWhole) {
  using namespace testing;
  XlsBook book;
  std::u16string latin(20000, u'a'), cyrillic(20000, u'ж');
  for (size_t i = 0; i < latin.size(); i += 100) latin[i] = u'0' + static_cast<char16_t>(i % 10);
  book.sst = {u"Temp", latin, cyrillic, u"Уровень", latin + u"ж"};
  for (int i = 0; i < 5; ++i) book.sheet += LabelSst(0, i, 0, static_cast<uint32_t>(i));
  auto t = ReadBook(book);
  ASSERT_TRUE(t) << t.message();
  std::string utf8Latin(latin.begin(), latin.end());
  std::string utf8Cyrillic;
  for (int i = 0; i < 20000; ++i) utf8Cyrillic += "ж";
  EXPECT_EQ(t->Cell(1, 2), "Temp");
  EXPECT_EQ(t->Cell(2, 2), utf8Latin);
  EXPECT_EQ(t->Cell(3, 2), utf8Cyrillic);
  EXPECT_EQ(t->Cell(4, 2), "Уровень");
  EXPECT_EQ(t->Cell(5, 2), utf8Latin + "ж");
}

TEST(XlsReader, DamagedBooksAreRefusedWithAMessage) {
  using namespace testing;
  XlsBook good;
  good.sst = {u"Temp"};
  good.sheet = LabelSst(0, 0, 0, 0) + Number(1, 0, 0, 1.5);
  ASSERT_TRUE(ReadBook(good));
  const std::string file = XlsFile(good);
  // Byte offsets in the compound document: the header, one allocation sector, the directory,
  // then the stream.
  const auto patched = [&](size_t at, const std::string& bytes) {
    std::string f = file;
    f.replace(at, bytes.size(), bytes);
    return f;
  };
  std::string loop;
  PutU32(loop, 2);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a chain that loops", patched(512 + 4 * 2, loop)},
      {"a directory past the end", patched(0x30, std::string("\x40\0\0\0", 4))},
      {"a stream longer than the file",
       patched(512 + 512 + 128 + 0x78, std::string("\0\0\0\x40", 4))},
      {"a cut file", file.substr(0, 1100)},
      {"a shared string that is not there", XlsFile([&] {
         XlsBook b = good;
         b.sheet = LabelSst(0, 0, 0, 7);
         return b;
       }())},
      {"a record running past the stream",
       [&] {
         // The sheet's last record (its end) becomes a number claiming 65,535 bytes.
         std::string stream = WorkbookStream(good);
         stream.replace(stream.size() - 4, 4, std::string("\x03\x02\xFF\xFF", 4));
         return CompoundDocument(stream);
       }()},
      {"a cell past the sheet's columns", XlsFile([&] {
         XlsBook b = good;
         b.sheet = Number(0, 20000, 0, 1);
         return b;
       }())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    WriteFile(dir / "bad.xls", c.bytes);
    auto t = XlsReadTable({1, 1, (dir / "bad.xls").string()}, {}, {});
    ASSERT_FALSE(t);
    EXPECT_NE(t.message().find("не загружен: "), std::string::npos) << t.message();
    EXPECT_NE(t.message().back(), ' ') << t.message();
  }
}

}  // namespace
}  // namespace vantrel
