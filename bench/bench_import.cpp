// Loading a 10,000-row by 50-column .xlsx into the value table, against the least any reader of
// it must do: inflate its sheet part and parse that XML with pugixml. Goal: the load takes at
// most 1.5 times the reference. Beside it, what many engineers would otherwise use: openpyxl in
// read-only mode reading every cell of the same file (goal: ours at least 5 times faster).
// And the memory the loaded table holds per grid cell, against the same texts in a grid of one
// std::string per cell, measured on the heap in the same run. Goal: 20,000,000 cells in at most
// a few hundred megabytes (at most 20 bytes a cell).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zip.h>

#include <pugixml.hpp>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "import/xls_table.h"
#include "import/zip_package.h"
#include "python_reference.h"
#include "ratio_reporter.h"

namespace vantrel {
namespace {

constexpr int kRows = 10000;
constexpr int kCols = 50;

std::filesystem::path Dir() {
  static const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                           ("vantrel-bench-import-" + std::to_string(::getpid()));
  return dir;
}

std::string ColumnLetters(int col) {
  std::string s;
  for (int c = col; c > 0; c = (c - 1) / 26)
    s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
  return s;
}

// A workbook as Excel writes one: titles in shared strings, then rows of varied reals.
const std::filesystem::path& Workbook() {
  static const std::filesystem::path path = [] {
    std::filesystem::create_directories(Dir());
    const std::filesystem::path p = Dir() / "table.xlsx";
    const std::string ns =
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    std::string sheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns + "><sheetData>";
    std::string sst = "<sst " + ns + ">";
    sheet += "<row r=\"1\">";
    for (int c = 1; c <= kCols; ++c) {
      sst += "<si><t>Variable " + std::to_string(c) + "</t></si>";
      sheet +=
          "<c r=\"" + ColumnLetters(c) + "1\" t=\"s\"><v>" + std::to_string(c - 1) + "</v></c>";
    }
    sheet += "</row>";
    sst += "</sst>";
    char buf[32];
    for (int r = 2; r <= kRows; ++r) {
      sheet += "<row r=\"" + std::to_string(r) + "\">";
      for (int c = 1; c <= kCols; ++c) {
        const double v = (r * 37 + c * 101) % 1000 * 0.123456789 + c;
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        sheet += "<c r=\"" + ColumnLetters(c) + std::to_string(r) + "\"><v>" +
                 std::string(buf, res.ptr) + "</v></c>";
      }
      sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    auto rels = [](const std::string& body) {
      return "<Relationships "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
             body + "</Relationships>";
    };
    const std::string ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    const std::pair<std::string, std::string> parts[] = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
             ct +
             "sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" +
             ct + "worksheet+xml\"/><Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" +
             ct + "sharedStrings+xml\"/></Types>"},
        {"_rels/.rels", rels("<Relationship Id=\"rId1\" Type=\"" + rel +
                             "officeDocument\" Target=\"xl/workbook.xml\"/>")},
        {"xl/workbook.xml",
         "<workbook " + ns +
             "><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
             "</workbook>"},
        {"xl/_rels/workbook.xml.rels",
         rels("<Relationship Id=\"rId1\" Type=\"" + rel +
              "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
              rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>")},
        {"xl/sharedStrings.xml", sst},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    int error = 0;
    zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : parts) {
      zip_file_add(z, name.c_str(), zip_source_buffer(z, bytes.data(), bytes.size(), 0), 0);
    }
    zip_close(z);
    return p;
  }();
  return path;
}

void BM_LoadXlsx(benchmark::State& st) {
  const XlsTableOwner owner{1, 1, Workbook().string()};
  for (auto _ : st) {
    auto table = XlsReadTable(owner, {}, {});
    if (!table || table->XLSrows() != kRows || table->XLScols() != kCols) {
      st.SkipWithError(table ? "wrong size" : table.message().c_str());
      break;
    }
    benchmark::DoNotOptimize(table->Cell(kCols, kRows + 1));
  }
  st.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(kRows) * st.iterations(), benchmark::Counter::kIsRate);
}

void BM_UnzipAndParseSheet(benchmark::State& st) {
  for (auto _ : st) {
    auto pkg = ZipPackage::Open(Workbook());
    auto bytes = pkg->Read("xl/worksheets/sheet1.xml", 256u << 20);
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer_inplace(bytes->data(), bytes->size()));
  }
  st.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(kRows) * st.iterations(), benchmark::Counter::kIsRate);
}

// A hostile sheet: one row of two million elements, against the same elements spread over
// 20,000 rows of 100. Goal: the one row takes at most 1.5 times as long (the walk is linear in
// the text, however the elements are grouped). The cells all stand at A1 and are empty, so the
// table stays empty and only the walk is measured.
constexpr int kRowElements = 2'000'000;

const std::filesystem::path& RowsBook(bool oneRow) {
  static std::map<bool, std::filesystem::path> paths;
  auto& path = paths[oneRow];
  if (!path.empty()) return path;
  std::filesystem::create_directories(Dir());
  path = Dir() / (oneRow ? "one_row.xlsx" : "many_rows.xlsx");
  std::string sheet =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<sheetData>";
  const int perRow = oneRow ? kRowElements : 100;
  for (int r = 0; r < kRowElements / perRow; ++r) {
    sheet += "<row r=\"1\">";
    for (int c = 0; c < perRow; ++c) sheet += "<c r=\"A1\"/>";
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  const std::pair<std::string, std::string> parts[] = {
      {"xl/workbook.xml",
       "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
       "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
       "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", sheet},
  };
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& [name, bytes] : parts) {
    zip_file_add(z, name.c_str(), zip_source_buffer(z, bytes.data(), bytes.size(), 0), 0);
  }
  zip_close(z);
  return path;
}

void LoadRows(benchmark::State& st, bool oneRow) {
  const XlsTableOwner owner{1, 1, RowsBook(oneRow).string()};
  for (auto _ : st) {
    auto table = XlsReadTable(owner, {}, {});
    if (!table) {
      st.SkipWithError(table.message().c_str());
      break;
    }
    benchmark::DoNotOptimize(table->XLSrows());
  }
}
void BM_OneLongRow(benchmark::State& st) {
  LoadRows(st, true);
}
void BM_ManyShortRows(benchmark::State& st) {
  LoadRows(st, false);
}

// openpyxl's CPU time for opening the workbook read-only and taking every cell's value, as the
// Python process measures it (without starting the interpreter and importing the module).
constexpr const char* kOpenpyxlScript = R"(import sys, time
import openpyxl
t = time.process_time()
wb = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True)
n = 0
for row in wb.worksheets[0].iter_rows(values_only=True):
    n += len(row)
wb.close()
print(time.process_time() - t, n)
)";

// Runs the script on the workbook; nothing when Python or openpyxl is missing.
std::optional<double> OpenpyxlSeconds() {
  const std::optional<std::string> text = RunPython({"-c", kOpenpyxlScript, Workbook().string()});
  if (!text) return std::nullopt;
  double seconds = 0;
  long cells = 0;
  if (std::sscanf(text->c_str(), "%lf %ld", &seconds, &cells) != 2 ||
      cells != static_cast<long>(kRows) * kCols)
    return std::nullopt;
  return seconds;
}

void BM_OpenpyxlReadOnly(benchmark::State& st) {
  for (auto _ : st) {
    const auto seconds = OpenpyxlSeconds();
    if (!seconds) {
      st.SkipWithError("python3 with openpyxl (Debian's python3-openpyxl) is needed");
      break;
    }
    st.SetIterationTime(*seconds);
  }
}

size_t HeapInUse() {
  return mallinfo2().uordblks;
}

// Heap bytes per grid cell of the loaded table, and of the same cells as one std::string each.
struct CellBytes {
  double table = 0;
  double strings = 0;
};
CellBytes MeasureCellBytes() {
  CellBytes out;
  const XlsTableOwner owner{1, 1, Workbook().string()};
  const size_t before = HeapInUse();
  auto table = XlsReadTable(owner, {}, {});
  if (!table) return out;
  const double cells = static_cast<double>(table->GridRows()) * table->GridCols();
  out.table = static_cast<double>(HeapInUse() - before) / cells;
  const size_t beforeStrings = HeapInUse();
  {
    std::vector<std::string> grid(static_cast<size_t>(table->GridRows()) *
                                  static_cast<size_t>(table->GridCols()));
    for (int r = 0; r < table->GridRows(); ++r) {
      for (int c = 0; c < table->GridCols(); ++c) {
        grid[static_cast<size_t>(r) * static_cast<size_t>(table->GridCols()) +
             static_cast<size_t>(c)] = table->Cell(c, r);
      }
    }
    out.strings = static_cast<double>(HeapInUse() - beforeStrings) / cells;
  }
  return out;
}

BENCHMARK(BM_LoadXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnzipAndParseSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenpyxlReadOnly)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneLongRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyShortRows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vantrel::RatioReporter rec;
  benchmark::RunSpecifiedBenchmarks(&rec);
  std::printf("workbook: %d rows x %d columns, %.1f MB on disk\n", vantrel::kRows, vantrel::kCols,
              static_cast<double>(std::filesystem::file_size(vantrel::Workbook())) / 1e6);
  const vantrel::CellBytes bytes = vantrel::MeasureCellBytes();
  std::printf("bytes per grid cell: table %.1f, one std::string per cell %.1f: %.2fx\n",
              bytes.table, bytes.strings, bytes.table / bytes.strings);
  std::printf("20,000,000 cells at that rate: %.0f MB (goal: at most 20 bytes a cell)\n",
              bytes.table * 20e6 / 1e6);
  std::error_code ec;
  std::filesystem::remove_all(vantrel::Dir(), ec);
  const auto& t = rec.times;
  const auto load = t.find("BM_LoadXlsx");
  const auto ref = t.find("BM_UnzipAndParseSheet");
  if (load != t.end() && ref != t.end()) {
    std::printf("load / unzip and parse the sheet: %.2fx (goal <= 1.5x)\n",
                load->second / ref->second);
  }
  if (const auto py = t.find("BM_OpenpyxlReadOnly/manual_time"); load != t.end() && py != t.end()) {
    std::printf("openpyxl read-only / load: %.1fx (goal >= 5x)\n", py->second / load->second);
  }
  const auto longRow = t.find("BM_OneLongRow");
  const auto shortRows = t.find("BM_ManyShortRows");
  if (longRow != t.end() && shortRows != t.end()) {
    std::printf("one row of %d elements / the same in rows of 100: %.2fx (goal <= 1.5x)\n",
                vantrel::kRowElements, longRow->second / shortRows->second);
  }
  benchmark::Shutdown();
  return 0;
}
