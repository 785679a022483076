/*
 * Reads a compound file held whole in memory. Open loads the bytes under a size cap. FromBytes
 * checks the header, gathers the allocation table from the header and a chain of list sectors,
 * then reads the directory, the mini allocation table and the mini stream through ReadChain.
 * Stream finds a stream entry by name, ignoring ASCII case, and reads it from the mini stream or
 * from the main sectors depending on its size. Sector numbers, offsets and chain lengths are
 * checked against the file, and failures come back as an error status.
 */
#include "import/compound_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace vantrel {

namespace {

constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
// 109 sector numbers of four bytes from offset 0x4C end exactly at byte 512, the end of the
// header.
constexpr size_t kHeaderDifat = 109;
constexpr size_t kEntrySize = 128;
constexpr size_t kMiniSector = 64;
// Passed as a size, it means read until the chain ends.
constexpr size_t kToTheEnd = static_cast<size_t>(-1);

// A field running past the end of `s` reads as 0 instead of reading out of bounds.
uint32_t U32(std::string_view s, size_t at) {
  uint32_t v = 0;
  if (at + 4 <= s.size()) std::memcpy(&v, s.data() + at, 4);
  return v;
}

uint16_t U16(std::string_view s, size_t at) {
  uint16_t v = 0;
  if (at + 2 <= s.size()) std::memcpy(&v, s.data() + at, 2);
  return v;
}

Status Damaged(const std::string& what) {
  return Status::Error("книга повреждена: " + what);
}

// Folds only ASCII letters; other characters must match exactly.
char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

Result<CompoundFile> CompoundFile::Open(const std::filesystem::path& path, size_t cap) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status::Error("книга не открывается для чтения");
  std::string bytes;
  char buf[65536];
  // Reads in 64 KiB blocks and stops before appending once the total would exceed `cap`; the
  // message gives `cap` in whole MiB.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    if (bytes.size() + static_cast<size_t>(in.gcount()) > cap) {
      return Status::Error("книга больше " + std::to_string(cap >> 20) + " МБ");
    }
    bytes.append(buf, static_cast<size_t>(in.gcount()));
  }
  // bad() marks a failed read, as opposed to the end of the file that ends the loop.
  if (in.bad()) return Status::Error("книга не читается");
  return FromBytes(std::move(bytes));
}

Result<CompoundFile> CompoundFile::FromBytes(std::string bytes) {
  if (bytes.size() < 512 || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
    return Status::Error("файл не является книгой Excel 97-2003");
  }
  CompoundFile f;
  f.bytes_ = std::move(bytes);
  const std::string_view h(f.bytes_.data(), 512);
  f.sectorShift_ = U16(h, 0x1E);
  // A shift of 9 or 12 gives sectors of 512 or 4096 bytes.
  if (f.sectorShift_ != 9 && f.sectorShift_ != 12) return Damaged("неизвестный размер сектора");
  const size_t sectorSize = size_t{1} << f.sectorShift_;
  const size_t sectors = f.bytes_.size() / sectorSize;  // an upper bound on any count

  // The sectors of the allocation table: the first 109 are named in the header, the rest in a
  // chain of sectors whose last entry leads to the next.
  const uint32_t fatSectors = U32(h, 0x2C);
  if (fatSectors > sectors) return Damaged("таблица размещения больше файла");
  std::string fat;
  fat.reserve(static_cast<size_t>(fatSectors) * sectorSize);
  const auto addFatSector = [&](uint32_t s) -> Status {
    // The header takes the first sector's place, so sector n starts at (n + 1) << shift. With
    // shift 9, sector 0 is at 512 and sector 3 at 2048.
    const size_t at = (static_cast<size_t>(s) + 1) << f.sectorShift_;
    if (s >= kEndOfChain || at + sectorSize > f.bytes_.size()) {
      return Damaged("сектор таблицы размещения за концом файла");
    }
    fat.append(f.bytes_, at, sectorSize);
    return Status::Ok();
  };
  uint32_t listed = 0;
  for (size_t i = 0; i < kHeaderDifat && listed < fatSectors; ++i, ++listed) {
    if (Status s = addFatSector(U32(h, 0x4C + 4 * i)); !s) return s;
  }
  // Each list sector holds sector numbers in all but its last four bytes, 127 for 512-byte
  // sectors, and the last four name the next list sector.
  const size_t perDifat = sectorSize / 4 - 1;
  uint32_t difat = U32(h, 0x44);
  for (size_t hops = 0; listed < fatSectors; ++hops) {
    const size_t at = (static_cast<size_t>(difat) + 1) << f.sectorShift_;
    // Allowing no more hops than the file has sectors stops a list that loops back on itself.
    if (hops > sectors || difat >= kEndOfChain || at + sectorSize > f.bytes_.size()) {
      return Damaged("список таблицы размещения оборван");
    }
    const std::string_view d(f.bytes_.data() + at, sectorSize);
    for (size_t i = 0; i < perDifat && listed < fatSectors; ++i, ++listed) {
      if (Status s = addFatSector(U32(d, 4 * i)); !s) return s;
    }
    difat = U32(d, sectorSize - 4);
  }
  f.fat_ = std::move(fat);

  // The data offset of one sector matches the (n + 1) placement of main sectors. The directory has
  // no recorded size, so it is read to the end of its chain.
  auto dir = f.ReadChain(U32(h, 0x30), kToTheEnd, sectorSize, f.fat_, f.bytes_, sectorSize);
  if (!dir) return dir.status();
  // At least the first entry must exist, since the mini stream's start and size are read from it.
  if (dir->size() < kEntrySize) return Damaged("нет каталога потоков");
  f.directory_ = std::move(*dir);
  const uint32_t miniFatStart = U32(h, 0x3C);
  // The mini table is read only when its sector count is nonzero and its first sector is a real
  // one.
  if (U32(h, 0x40) > 0 && miniFatStart < kEndOfChain) {
    auto mini = f.ReadChain(miniFatStart, kToTheEnd, sectorSize, f.fat_, f.bytes_, sectorSize);
    if (!mini) return mini.status();
    f.miniFat_ = std::move(*mini);
  }
  // The root entry's stream is the mini stream.
  const uint32_t rootStart = U32(f.directory_, 0x74);
  const size_t rootSize = U32(f.directory_, 0x78);
  if (rootSize > 0 && rootStart < kEndOfChain) {
    auto ministream = f.ReadChain(rootStart, rootSize, sectorSize, f.fat_, f.bytes_, sectorSize);
    if (!ministream) return ministream.status();
    f.miniStream_ = std::move(*ministream);
  }
  return f;
}

// The sectors of a chain through `table`, whose sector n lies at dataOffset + n * sectorSize of
// `data`, up to `size` bytes (or to the chain's end). A chain that comes back to a sector is
// damaged, never followed round.
Result<std::string> CompoundFile::ReadChain(uint32_t first, size_t size, size_t sectorSize,
                                            const std::string& table, const std::string& data,
                                            size_t dataOffset) const {
  // The table can name only `entries` sectors, so a longer declared size cannot be read and is
  // rejected up front.
  const size_t entries = table.size() / 4;
  if (size != kToTheEnd && size > entries * sectorSize) {
    return Damaged("поток длиннее файла");
  }
  std::string out;
  if (size != kToTheEnd) out.reserve(size);
  std::vector<bool> seen(entries);
  // With kToTheEnd the size never stops the loop, so only the end-of-chain marker does.
  for (uint32_t s = first; out.size() < size && s != kEndOfChain;) {
    const size_t at = dataOffset + static_cast<size_t>(s) * sectorSize;
    if (s >= entries || at >= data.size()) return Damaged("цепочка секторов потока оборвана");
    if (seen[s]) return Damaged("цепочка секторов потока замкнута в кольцо");
    seen[s] = true;
    // The last sector may be cut short, either by the declared size or by the end of `data`.
    const size_t take = std::min({sectorSize, data.size() - at, size - out.size()});
    out.append(data, at, take);
    s = U32(table, 4 * static_cast<size_t>(s));
  }
  // A chain that ends before supplying the declared size is an error, not a short stream.
  if (size != kToTheEnd && out.size() < size) return Damaged("поток короче, чем записано");
  return out;
}

Result<std::string> CompoundFile::Stream(std::u16string_view name, bool& found) const {
  found = false;
  for (size_t e = 0; e + kEntrySize <= directory_.size(); e += kEntrySize) {
    const std::string_view entry(directory_.data() + e, kEntrySize);
    // The byte at 0x42 is the entry's type, and only type 2 is taken here.
    if (entry[0x42] != 2) continue;  // not a stream
    // The length field counts bytes including a two-byte terminator, capped at 64. A name of 8
    // characters needs the value 18, giving 9 characters.
    const size_t chars = std::min<size_t>(U16(entry, 0x40), 64) / 2;
    if (chars != name.size() + 1) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      same = Lower(static_cast<char16_t>(U16(entry, 2 * i))) == Lower(name[i]);
    }
    if (!same) continue;
    found = true;
    const uint32_t start = U32(entry, 0x74);
    const size_t size = U32(entry, 0x78);
    if (size == 0) return std::string();
    // Streams below the cutoff live in the mini stream in 64-byte sectors counted from its start,
    // hence the offset 0.
    if (size < miniCutoff_) {
      return ReadChain(start, size, kMiniSector, miniFat_, miniStream_, 0);
    }
    const size_t sectorSize = size_t{1} << sectorShift_;
    return ReadChain(start, size, sectorSize, fat_, bytes_, sectorSize);
  }
  // No matching entry leaves `found` false and returns an empty string.
  return std::string();
}

}  // namespace vantrel
