// Workbooks written by the tests themselves: zip packages through libzip, with parts laid out
// the way Excel and openpyxl write them.
#pragma once

#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::testing {

using Parts = std::vector<std::pair<std::string, std::string>>;

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("vantrel-import-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

inline bool WriteZip(const std::filesystem::path& path, const Parts& parts) {
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (z == nullptr) return false;
  for (const auto& [name, bytes] : parts) {
    zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    if (src == nullptr || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(src);
      zip_discard(z);
      return false;
    }
  }
  return zip_close(z) == 0;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// A sheet part from its rows' XML.
inline std::string SheetXml(const std::string& rows, const std::string& prefix = "") {
  const std::string p = prefix.empty() ? "" : prefix + ":";
  const std::string ns = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
  return std::string(kXmlHead) + "<" + p + "worksheet " + ns +
         "=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<" +
         p + "dimension ref=\"A1\"/><" + p + "sheetData>" + rows + "</" + p + "sheetData></" + p +
         "worksheet>";
}

inline std::string Rel(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id +
         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type +
         "\" Target=\"" + target + "\"/>";
}

inline std::string Rels(const std::string& body) {
  return std::string(kXmlHead) +
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         body + "</Relationships>";
}

// What every workbook around a sheet needs, in two writers' manners. Excel: relative targets,
// shared strings and styles with a date format on style 1. openpyxl: absolute targets
// ("/xl/worksheets/sheet1.xml"), no shared strings. `sheetsXml` lists the sheets in tab order,
// `bookRels` their relationships; both default to one worksheet rId1.
struct WorkbookShape {
  bool absolute = false;
  std::string sheetsXml = "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>";
  std::string bookRels;
  std::string workbookPr;
  std::string sharedStrings;  // the <si> items; none when empty
  std::string styles =
      "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\\ "
      "hh:mm\"/></numFmts><cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf "
      "numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"2\"/></cellXfs>";
};

inline Parts WorkbookParts(const WorkbookShape& shape, const std::string& sheetXml) {
  const std::string base = shape.absolute ? "/xl/" : "";
  std::string bookRels = shape.bookRels.empty()
                             ? Rel("rId1", "worksheet", base + "worksheets/sheet1.xml")
                             : shape.bookRels;
  bookRels += Rel("rId8", "styles", base + "styles.xml");
  Parts parts = {
      {"[Content_Types].xml", std::string(kXmlHead) + "<Types/>"},
      {"_rels/.rels", Rels(Rel("rId1", "officeDocument",
                               shape.absolute ? "/xl/workbook.xml" : "xl/workbook.xml"))},
      {"xl/workbook.xml",
       std::string(kXmlHead) +
           "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
           shape.workbookPr + "<sheets>" + shape.sheetsXml + "</sheets></workbook>"},
      {"xl/styles.xml",
       std::string(kXmlHead) +
           "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
           shape.styles + "</styleSheet>"},
      {"xl/worksheets/sheet1.xml", sheetXml},
  };
  if (!shape.sharedStrings.empty()) {
    bookRels += Rel("rId9", "sharedStrings", base + "sharedStrings.xml");
    parts.push_back(
        {"xl/sharedStrings.xml",
         std::string(kXmlHead) +
             "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
             shape.sharedStrings + "</sst>"});
  }
  parts.push_back({"xl/_rels/workbook.xml.rels", Rels(bookRels)});
  return parts;
}

}  // namespace vantrel::testing
