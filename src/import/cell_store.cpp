/*
 * Encodes cell texts into 16-byte CellText values and decodes them back. TextStore::Keep picks one
 * of three forms: the bytes in place for texts under 15 bytes, five-bit codes for up to 24
 * characters of the number alphabet, or an index into a deque of longer texts that are each kept
 * once. TextStore::Text reads a cell back by its tag byte. CellGrid holds rows of such cells,
 * grows a row only when a non-empty cell is set beyond its end, and reads absent cells as empty.
 */
#include "import/cell_store.h"

#include <algorithm>
#include <cstring>

namespace vantrel {

namespace {

// The characters of numbers and of dates and times in the usual forms, five bits each: 24 of
// them fill the fifteen bytes of a cell.
constexpr std::string_view kPackAlphabet = "0123456789.,:-+ E/";
// 24 characters of five bits are 120 bits, exactly bytes 0 to 14, so packing never touches the tag
// byte.
constexpr size_t kPackMax = 24;
// Packed tags run from 0x40 + 15 to 0x40 + 24, which stays apart from the in-place lengths 1 to 14
// and from the stored tag.
constexpr unsigned char kPacked = 0x40;
constexpr unsigned char kStored = 0x80;
// A stored text costs its bytes and about this much beside them (its string, its index entry).
constexpr size_t kStoredOverhead = 96;

// Gives -1 for a character outside the alphabet. The alphabet has fewer than 32 characters, so
// every code fits in five bits.
int PackCode(char c) {
  const size_t at = kPackAlphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

// The index holds views into the other store's deque, so it is rebuilt here over this store's own
// strings rather than copied.
TextStore::TextStore(const TextStore& other) : texts_(other.texts_), bytes_(other.bytes_) {
  Reindex();
}

TextStore& TextStore::operator=(const TextStore& other) {
  if (this != &other) {
    texts_ = other.texts_;
    bytes_ = other.bytes_;
    Reindex();
  }
  return *this;
}

void TextStore::Reindex() {
  index_.clear();
  for (size_t i = 0; i < texts_.size(); ++i) index_.emplace(texts_[i], static_cast<uint32_t>(i));
}

CellText TextStore::Keep(std::string_view text) {
  CellText cell;
  auto& b = cell.b_;
  // The tag equals the length, so an empty text leaves the tag at 0, which is the Empty state.
  if (text.size() < CellText::kTag) {
    if (!text.empty()) std::memcpy(b.data(), text.data(), text.size());
    b[CellText::kTag] = static_cast<unsigned char>(text.size());
    return cell;
  }
  // Reached only for texts of 15 to 24 characters. A text such as "12345.678901234567" (18
  // characters) packs, while a text with any letter other than E is stored instead.
  if (text.size() <= kPackMax &&
      std::all_of(text.begin(), text.end(), [](char c) { return PackCode(c) >= 0; })) {
    for (size_t i = 0; i < text.size(); ++i) {
      const unsigned code = static_cast<unsigned>(PackCode(text[i]));
      const size_t bit = i * 5;
      // Ors into bytes that start zeroed. At character 3, bit 15 falls at offset 7 of byte 1, so
      // one bit goes there and four spill into byte 2 through code >> 1.
      b[bit / 8] |= static_cast<unsigned char>(code << (bit % 8));
      if (bit % 8 > 3) b[bit / 8 + 1] |= static_cast<unsigned char>(code >> (8 - bit % 8));
    }
    b[CellText::kTag] = static_cast<unsigned char>(kPacked + text.size());
    return cell;
  }
  // Equal long texts share one id. Only a new text adds to the estimate, because emplace_back on a
  // deque leaves earlier strings in place for the index's views.
  uint32_t id;
  if (const auto it = index_.find(text); it != index_.end()) {
    id = it->second;
  } else {
    id = static_cast<uint32_t>(texts_.size());
    texts_.emplace_back(text);
    index_.emplace(texts_.back(), id);
    bytes_ += text.size() + kStoredOverhead;
  }
  // The id fills bytes 0 to 3 in the machine's byte order and is read back the same way in Text.
  std::memcpy(b.data(), &id, sizeof id);
  b[CellText::kTag] = kStored;
  return cell;
}

std::string TextStore::Text(const CellText& cell) const {
  const auto& b = cell.b_;
  const unsigned char tag = b[CellText::kTag];
  if (tag < CellText::kTag) return std::string(reinterpret_cast<const char*>(b.data()), tag);
  if (tag == kStored) {
    uint32_t id;
    std::memcpy(&id, b.data(), sizeof id);
    // An id beyond the kept texts reads as an empty text.
    return id < texts_.size() ? texts_[id] : std::string();
  }
  // The count is clamped to 24 so that decoding never reads past byte 14.
  const size_t n = std::min<size_t>(tag - kPacked, kPackMax);
  std::string out(n, ' ');
  for (size_t i = 0; i < n; ++i) {
    const size_t bit = i * 5;
    unsigned code = b[bit / 8] >> (bit % 8);
    // Reassembles the bits split across two bytes, the mirror of the packing in Keep. A code
    // beyond the alphabet shows as '?'.
    if (bit % 8 > 3) code |= static_cast<unsigned>(b[bit / 8 + 1]) << (8 - bit % 8);
    code &= 0x1F;
    out[i] = code < kPackAlphabet.size() ? kPackAlphabet[code] : '?';
  }
  return out;
}

std::string CellGrid::Text(int row, int col) const {
  const CellText* cell = At(row, col);
  return cell != nullptr ? texts_.Text(*cell) : std::string();
}

const CellText* CellGrid::At(int row, int col) const {
  if (row < 0 || col < 0 || static_cast<size_t>(row) >= rows_.size()) return nullptr;
  const std::vector<CellText>& r = rows_[static_cast<size_t>(row)];
  return static_cast<size_t>(col) < r.size() ? &r[static_cast<size_t>(col)] : nullptr;
}

void CellGrid::Set(int row, int col, const CellText& text) {
  // Setting an empty cell beyond what is stored does nothing, so blanks never grow the grid. An
  // empty cell within a row overwrites the old text.
  if (row < 0 || col < 0) return;
  const size_t r = static_cast<size_t>(row), c = static_cast<size_t>(col);
  if (r >= rows_.size()) {
    if (text.Empty()) return;
    rows_.resize(r + 1);
  }
  std::vector<CellText>& cells = rows_[r];
  if (c >= cells.size()) {
    if (text.Empty()) return;
    widest_ = std::max(widest_, c + 1);
    // A new row gets at least the widest row's width at once. With widest_ 10 and a first cell at
    // column 2, capacity goes from 0 to 10. Otherwise capacity doubles.
    if (cells.capacity() < c + 1) cells.reserve(std::max(widest_, cells.capacity() * 2));
    cells.resize(c + 1);
  }
  cells[c] = text;
}

void CellGrid::Compact() {
  rows_.shrink_to_fit();
  for (auto& r : rows_) r.shrink_to_fit();
}

// Counts vector capacities, not sizes, plus the store's estimate for kept texts.
size_t CellGrid::Bytes() const {
  size_t bytes = rows_.capacity() * sizeof(rows_[0]) + texts_.Bytes();
  for (const auto& r : rows_) bytes += r.capacity() * sizeof(CellText);
  return bytes;
}

}  // namespace vantrel
