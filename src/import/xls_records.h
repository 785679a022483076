// The record layer of Excel 97-2003 and Excel 5.0/95 workbook streams (BIFF8 and BIFF5): records
// of a type and a length, long ones carried on in CONTINUE records, and the strings inside them,
// whose characters switch between one and two bytes at each continuation. Every read is checked
// against the record, so a short or crafted record reads as damaged and never past its end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

inline constexpr uint16_t kBiffContinue = 0x003C;

struct BiffRecord {
  uint16_t type = 0;
  std::string_view data;
};

// The records of a stream from an offset, in order.
class BiffRecords {
 public:
  BiffRecords(std::string_view stream, size_t at) : stream_(stream), at_(at) {}
  // The next record; false at the end of the stream, or when a record runs past it (damaged()).
  bool Next(BiffRecord& r);
  // The CONTINUE records right after the last one, taken with it.
  std::vector<std::string_view> TakeContinues();
  bool damaged() const { return damaged_; }
  size_t Offset() const { return at_; }

 private:
  std::string_view stream_;
  size_t at_;
  bool damaged_ = false;
};

// A record and its continuations read as one, a field at a time. A read past the end fails
// and leaves ok() false; later reads fail too.
class BiffReader {
 public:
  explicit BiffReader(std::string_view data) : parts_{data} {}
  explicit BiffReader(std::vector<std::string_view> parts) : parts_(std::move(parts)) {
    if (parts_.empty()) parts_.emplace_back();
  }

  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  double F64();
  void Skip(size_t n);
  // `count` characters, one byte each (Latin-1) or two (UTF-16) as `wide` says, as UTF-8; at a
  // continuation inside them a fresh flag byte says how the rest are written.
  std::string Chars(size_t count, bool wide);
  // The Unicode string of BIFF8 records (a 16-bit or 8-bit count, flags, runs and extension
  // skipped), as UTF-8.
  std::string UnicodeString(bool shortCount);
  // The byte string of BIFF5 records, in the book's code page, as UTF-8.
  std::string ByteString(bool shortCount, uint16_t codePage);
  bool ok() const { return ok_; }
  size_t Left() const;
  // Nothing is left to read (cheaper than Left() over many continuations).
  bool AtEnd() const { return part_ + 1 >= parts_.size() && at_ >= parts_[part_].size(); }

 private:
  // Moves to the next part when this one is used up; false at the end of the last.
  bool Ready();
  bool Take(void* out, size_t n);

  std::vector<std::string_view> parts_;
  size_t part_ = 0;
  size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace vantrel
