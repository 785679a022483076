/*
 * Splits a BIFF stream into records and reads their fields as one run across CONTINUE records.
 * BiffRecords walks the stream by four-byte headers (type, then length); a caller that wants a
 * long record whole calls TakeContinues right after Next and hands all the parts to a BiffReader.
 * Every field read goes through Take, so after one short read ok() stays false and the integer
 * reads give 0. Strings go through Chars, which rereads the width flag at each part boundary.
 */
#include "import/xls_records.h"

#include <algorithm>
#include <cstring>

#include "model/codepage.h"

namespace vantrel {

bool BiffRecords::Next(BiffRecord& r) {
  // Fewer than four bytes left is a plain end of the stream, not damage; once damaged, Next keeps
  // returning false.
  if (damaged_ || at_ + 4 > stream_.size()) return false;
  uint16_t head[2];
  std::memcpy(head, stream_.data() + at_, sizeof head);
  if (at_ + 4 + head[1] > stream_.size()) {
    damaged_ = true;
    return false;
  }
  r.type = head[0];
  r.data = stream_.substr(at_ + 4, head[1]);
  at_ += 4 + head[1];
  return true;
}

// Stops at the first record that is not CONTINUE or that runs past the stream; such an overrun is
// left for the following Next to mark as damaged.
std::vector<std::string_view> BiffRecords::TakeContinues() {
  std::vector<std::string_view> parts;
  for (;;) {
    if (at_ + 4 > stream_.size()) break;
    uint16_t head[2];
    std::memcpy(head, stream_.data() + at_, sizeof head);
    if (head[0] != kBiffContinue || at_ + 4 + head[1] > stream_.size()) break;
    parts.push_back(stream_.substr(at_ + 4, head[1]));
    at_ += 4 + head[1];
  }
  return parts;
}

bool BiffReader::Ready() {
  // Empty parts are passed over too, so a zero-length CONTINUE costs nothing.
  while (ok_ && at_ >= parts_[part_].size()) {
    if (part_ + 1 >= parts_.size()) return false;
    ++part_;
    at_ = 0;
  }
  return ok_;
}

bool BiffReader::Take(void* out, size_t n) {
  auto* o = static_cast<char*>(out);
  while (n > 0) {
    if (!Ready()) {
      ok_ = false;
      return false;
    }
    // Each pass is limited to what the current part holds, so a field split across parts is
    // joined: a U16 with one byte at the end of part 0 takes that byte, then the first of part 1.
    const size_t take = std::min(n, parts_[part_].size() - at_);
    // A null target is Skip: the position moves without copying.
    if (o != nullptr) {
      std::memcpy(o, parts_[part_].data() + at_, take);
      o += take;
    }
    at_ += take;
    n -= take;
  }
  return true;
}

uint8_t BiffReader::U8() {
  uint8_t v = 0;
  return Take(&v, 1) ? v : 0;
}

uint16_t BiffReader::U16() {
  uint16_t v = 0;
  return Take(&v, 2) ? v : 0;
}

uint32_t BiffReader::U32() {
  uint32_t v = 0;
  return Take(&v, 4) ? v : 0;
}

double BiffReader::F64() {
  double v = 0;
  return Take(&v, 8) ? v : 0;
}

void BiffReader::Skip(size_t n) {
  Take(nullptr, n);
}

size_t BiffReader::Left() const {
  size_t n = 0;
  for (size_t p = part_; p < parts_.size(); ++p) n += parts_[p].size() - (p == part_ ? at_ : 0);
  return n;
}

std::string BiffReader::Chars(size_t count, bool wide) {
  std::string out;
  char16_t high = 0;  // a lead surrogate waiting for its trail
  while (count > 0 && ok_) {
    if (at_ >= parts_[part_].size()) {
      // A continuation inside the characters starts with their width again.
      if (part_ + 1 >= parts_.size()) {
        ok_ = false;
        break;
      }
      ++part_;
      at_ = 0;
      // The flag byte of the new part is not counted among the characters.
      wide = (U8() & 1) != 0;
      continue;
    }
    const std::string_view p = parts_[part_];
    // One-byte characters are code points 0 to 255 as they stand, taken in one block up to the end
    // of the part.
    if (!wide) {
      const size_t n = std::min(count, p.size() - at_);
      for (size_t i = 0; i < n; ++i) AppendUtf8(out, static_cast<unsigned char>(p[at_ + i]));
      at_ += n;
      count -= n;
      continue;
    }
    const char16_t unit = static_cast<char16_t>(U16());
    --count;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (high != 0) AppendUtf8(out, U'\uFFFD');
      high = unit;
      continue;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF && high != 0) {
      // Example: lead 0xD83D and trail 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00));
    } else {
      if (high != 0) AppendUtf8(out, U'\uFFFD');
      AppendUtf8(out, unit >= 0xDC00 && unit <= 0xDFFF ? U'\uFFFD' : char32_t{unit});
    }
    high = 0;
  }
  // A lead with no trail before the count runs out becomes U+FFFD.
  if (high != 0) AppendUtf8(out, U'\uFFFD');
  return out;
}

std::string BiffReader::UnicodeString(bool shortCount) {
  const size_t count = shortCount ? U8() : U16();
  const uint8_t flags = U8();
  const size_t runs = (flags & 0x08) != 0 ? U16() : 0;
  const size_t extension = (flags & 0x04) != 0 ? U32() : 0;
  std::string text = Chars(count, (flags & 0x01) != 0);
  // The runs (four bytes each) and the extension follow the characters; skipping them leaves the
  // reader on the next string, which the shared-string loop needs.
  Skip(4 * runs);
  Skip(extension);
  return text;
}

std::string BiffReader::ByteString(bool shortCount, uint16_t codePage) {
  const size_t count = shortCount ? U8() : U16();
  std::string bytes(count, '\0');
  if (!Take(bytes.data(), count)) return {};
  // Code page 1251 is converted; any other page is read as Latin-1 byte values.
  if (codePage == 1251) return Cp1251ToUtf8(bytes);
  std::string out;
  for (unsigned char c : bytes) AppendUtf8(out, c);
  return out;
}

}  // namespace vantrel
