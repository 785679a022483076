// Excel 97-2003 workbooks written by the tests themselves: the BIFF8 records of a workbook
// stream, in a compound document of 512-byte sectors, laid out as Excel lays them out. Shared
// strings longer than a record are carried on in CONTINUE records the way Excel splits them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::testing {

inline void PutU16(std::string& s, uint16_t v) {
  s.append(reinterpret_cast<const char*>(&v), 2);
}
inline void PutU32(std::string& s, uint32_t v) {
  s.append(reinterpret_cast<const char*>(&v), 4);
}
inline void PutF64(std::string& s, double v) {
  s.append(reinterpret_cast<const char*>(&v), 8);
}

inline std::string BiffRecord(uint16_t type, const std::string& data) {
  std::string r;
  PutU16(r, type);
  PutU16(r, static_cast<uint16_t>(data.size()));
  return r + data;
}

// A cell record's row, column and cell format.
inline std::string CellHead(int row, int col, int xf) {
  std::string s;
  PutU16(s, static_cast<uint16_t>(row));
  PutU16(s, static_cast<uint16_t>(col));
  PutU16(s, static_cast<uint16_t>(xf));
  return s;
}

// A text as BIFF8 characters: one byte each when all are below U+0100, else UTF-16.
struct BiffChars {
  std::u16string units;
  bool wide = false;
};
inline BiffChars Chars(const std::u16string& text) {
  BiffChars c{text, false};
  for (char16_t u : text) c.wide = c.wide || u > 0xFF;
  return c;
}
inline void PutChars(std::string& s, const std::u16string& units, bool wide) {
  for (char16_t u : units) {
    if (wide) {
      PutU16(s, u);
    } else {
      s += static_cast<char>(u);
    }
  }
}
// The Unicode string of LABEL, STRING and FORMAT records.
inline std::string UnicodeString(const std::u16string& text) {
  const BiffChars c = Chars(text);
  std::string s;
  PutU16(s, static_cast<uint16_t>(text.size()));
  s += static_cast<char>(c.wide ? 1 : 0);
  PutChars(s, c.units, c.wide);
  return s;
}

inline std::string Number(int row, int col, int xf, double v) {
  std::string d = CellHead(row, col, xf);
  PutF64(d, v);
  return BiffRecord(0x0203, d);
}
inline std::string Rk(int row, int col, int xf, uint32_t rk) {
  std::string d = CellHead(row, col, xf);
  PutU32(d, rk);
  return BiffRecord(0x027E, d);
}
inline std::string LabelSst(int row, int col, int xf, uint32_t index) {
  std::string d = CellHead(row, col, xf);
  PutU32(d, index);
  return BiffRecord(0x00FD, d);
}
inline std::string BoolErr(int row, int col, uint8_t value, bool error) {
  std::string d = CellHead(row, col, 0);
  d += static_cast<char>(value);
  d += static_cast<char>(error ? 1 : 0);
  return BiffRecord(0x0205, d);
}
// A formula cell with its stored result (8 bytes) and a formula of one token (=1).
inline std::string Formula(int row, int col, int xf, const std::string& result) {
  std::string d = CellHead(row, col, xf) + result;
  PutU16(d, 0);  // flags
  PutU32(d, 0);
  PutU16(d, 2);
  d += "\x1E\x01";
  d += '\0';
  return BiffRecord(0x0006, d);
}
inline std::string NumberResult(double v) {
  std::string s;
  PutF64(s, v);
  return s;
}
// A result of another kind: 0 a text (in the STRING record after), 1 a truth value, 2 an error,
// 3 an empty text.
inline std::string KindResult(uint8_t kind, uint8_t value = 0) {
  std::string s(8, '\0');
  s[0] = static_cast<char>(kind);
  s[2] = static_cast<char>(value);
  s[6] = s[7] = '\xFF';
  return s;
}
inline std::string StringRecord(const std::u16string& text) {
  return BiffRecord(0x0207, UnicodeString(text));
}

// The shared strings in an SST record and as many CONTINUE records as they need: a record holds
// 8,224 bytes; a string's head is never split, its characters are, the continuation starting
// with their width again.
inline std::string SharedStrings(const std::vector<std::u16string>& strings) {
  constexpr size_t kMax = 8224;
  std::vector<std::string> records(1);
  PutU32(records[0], static_cast<uint32_t>(strings.size()));
  PutU32(records[0], static_cast<uint32_t>(strings.size()));
  for (const std::u16string& text : strings) {
    const BiffChars c = Chars(text);
    if (records.back().size() + 3 > kMax) records.emplace_back();
    PutU16(records.back(), static_cast<uint16_t>(text.size()));
    records.back() += static_cast<char>(c.wide ? 1 : 0);
    const size_t unit = c.wide ? 2 : 1;
    size_t done = 0;
    while (done < text.size()) {
      size_t room = (kMax - records.back().size()) / unit;
      if (room == 0) {
        records.emplace_back(1, static_cast<char>(c.wide ? 1 : 0));
        continue;
      }
      const size_t n = std::min(room, text.size() - done);
      PutChars(records.back(), c.units.substr(done, n), c.wide);
      done += n;
    }
  }
  std::string out = BiffRecord(0x00FC, records[0]);
  for (size_t i = 1; i < records.size(); ++i) out += BiffRecord(0x003C, records[i]);
  return out;
}

struct XlsBook {
  bool date1904 = false;
  std::vector<std::pair<uint16_t, std::u16string>> formats;  // custom number formats
  std::vector<uint16_t> xfFormats = {0};                     // the number format of each XF
  std::vector<std::u16string> sst;
  std::string sheet;  // the first worksheet's cell records
};

inline std::string Bof(uint16_t kind) {
  std::string d;
  PutU16(d, 0x0600);
  PutU16(d, kind);
  PutU16(d, 0x0DBB);
  PutU16(d, 0x07CC);
  PutU32(d, 0);
  PutU32(d, 0x06);
  return BiffRecord(0x0809, d);
}

// The workbook stream: the globals, then a chart sheet's records and the first worksheet's.
inline std::string WorkbookStream(const XlsBook& book) {
  std::string globals = Bof(0x0005);
  std::string mode;
  PutU16(mode, book.date1904 ? 1 : 0);
  globals += BiffRecord(0x0022, mode);
  for (const auto& [id, code] : book.formats) {
    std::string d;
    PutU16(d, id);
    globals += BiffRecord(0x041E, d + UnicodeString(code));
  }
  for (uint16_t format : book.xfFormats) {
    std::string d(20, '\0');
    std::memcpy(d.data() + 2, &format, 2);
    globals += BiffRecord(0x00E0, d);
  }
  const auto boundSheet = [](uint32_t at, uint8_t kind) {
    std::string d;
    PutU32(d, at);
    d += '\0';
    d += static_cast<char>(kind);
    d += '\x01';
    d += '\0';
    d += 'S';
    return BiffRecord(0x0085, d);
  };
  std::string tail;
  if (!book.sst.empty()) tail += SharedStrings(book.sst);
  tail += BiffRecord(0x000A, "");
  // Both sheet records have the same size, so the offsets are known before they are written.
  const size_t start = globals.size() + 2 * boundSheet(0, 0).size() + tail.size();
  const std::string chart = Bof(0x0020) + BiffRecord(0x000A, "");
  const std::string sheet = Bof(0x0010) + book.sheet + BiffRecord(0x000A, "");
  return globals + boundSheet(static_cast<uint32_t>(start), 2) +
         boundSheet(static_cast<uint32_t>(start + chart.size()), 0) + tail + chart + sheet;
}

// A compound document of 512-byte sectors holding `stream` as "Workbook": the allocation table
// first, then the directory, then the stream (at least 4,096 bytes, so not in the mini stream).
inline std::string CompoundDocument(std::string stream) {
  constexpr size_t kSector = 512;
  constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
  const size_t size = std::max<size_t>(stream.size(), 4096);
  stream.resize((size + kSector - 1) / kSector * kSector, '\0');
  const size_t streamSectors = stream.size() / kSector;
  size_t fatSectors = 1;
  while (fatSectors * (kSector / 4) < fatSectors + 1 + streamSectors) ++fatSectors;
  std::string header(kSector, '\0');
  const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(header.data(), sig, 8);
  const auto at16 = [&](size_t o, uint16_t v) { std::memcpy(header.data() + o, &v, 2); };
  const auto at32 = [&](size_t o, uint32_t v) { std::memcpy(header.data() + o, &v, 4); };
  at16(0x18, 0x3E);
  at16(0x1A, 3);
  at16(0x1C, 0xFFFE);
  at16(0x1E, 9);
  at16(0x20, 6);
  at32(0x2C, static_cast<uint32_t>(fatSectors));
  at32(0x30, static_cast<uint32_t>(fatSectors));  // the directory
  at32(0x38, 4096);
  at32(0x3C, kEnd);
  at32(0x44, kEnd);
  for (size_t i = 0; i < 109; ++i) at32(0x4C + 4 * i, i < fatSectors ? uint32_t(i) : kFree);

  std::string fat;
  for (size_t i = 0; i < fatSectors; ++i) PutU32(fat, kFatSector);
  PutU32(fat, kEnd);  // the directory's one sector
  const size_t first = fatSectors + 1;
  for (size_t i = 0; i < streamSectors; ++i) {
    PutU32(fat, i + 1 < streamSectors ? static_cast<uint32_t>(first + i + 1) : kEnd);
  }
  fat.resize(fatSectors * kSector, '\xFF');

  std::string dir(kSector, '\0');
  const auto entry = [&](size_t n, const std::u16string& name, uint8_t type, uint32_t child,
                         uint32_t start, uint32_t bytes) {
    char* e = dir.data() + n * 128;
    for (size_t i = 0; i < name.size(); ++i) std::memcpy(e + 2 * i, &name[i], 2);
    const uint16_t nameBytes = static_cast<uint16_t>(2 * (name.size() + 1));
    std::memcpy(e + 0x40, &nameBytes, 2);
    e[0x42] = static_cast<char>(type);
    e[0x43] = 1;
    const uint32_t none = kFree;
    std::memcpy(e + 0x44, &none, 4);
    std::memcpy(e + 0x48, &none, 4);
    std::memcpy(e + 0x4C, &child, 4);
    std::memcpy(e + 0x74, &start, 4);
    std::memcpy(e + 0x78, &bytes, 4);
  };
  entry(0, u"Root Entry", 5, 1, kEnd, 0);
  entry(1, u"Workbook", 2, kFree, static_cast<uint32_t>(first), static_cast<uint32_t>(size));
  return header + fat + dir + stream;
}

inline std::string XlsFile(const XlsBook& book) {
  return CompoundDocument(WorkbookStream(book));
}

}  // namespace vantrel::testing
