// Compact storage of a grid of cell texts. A sheet of plant data holds millions of numbers and
// dates; a std::string each would cost about a hundred bytes a cell. Here a cell takes sixteen
// bytes: a short text, or a number or date text of up to 24 characters, stands in the cell
// itself, and only a longer text is kept apart, once however many cells show it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel {

// One cell's text, or a reference to a text of a TextStore. Empty by default.
class CellText {
 public:
  bool Empty() const { return b_[kTag] == 0; }
  friend bool operator==(const CellText&, const CellText&) = default;

 private:
  friend class TextStore;
  static constexpr size_t kTag = 15;
  // b_[15]: 0 empty; 1..15 that many bytes in b_; 0x40 + n: n characters of the number
  // alphabet packed five bits each; 0x80: the index of a stored text in b_[0..3].
  std::array<unsigned char, 16> b_{};
};
static_assert(sizeof(CellText) == 16);

// The texts too long to stand in a cell, each kept once.
class TextStore {
 public:
  TextStore() = default;
  TextStore(const TextStore& other);
  TextStore& operator=(const TextStore& other);
  TextStore(TextStore&&) noexcept = default;
  TextStore& operator=(TextStore&&) noexcept = default;

  // The cell text of `text`; a long text already kept is shared, not kept again.
  CellText Keep(std::string_view text);
  std::string Text(const CellText& cell) const;
  // What the kept texts take, with their share of the bookkeeping.
  size_t Bytes() const { return bytes_; }

 private:
  void Reindex();

  // A deque, so that the texts never move and the index may point into them.
  std::deque<std::string> texts_;
  std::unordered_map<std::string_view, uint32_t> index_;
  size_t bytes_ = 0;
};

// Rows of cells by position, from 0; a row holds cells up to its last used column and nothing
// beyond, so memory follows the used cells of each row rather than the widest row.
class CellGrid {
 public:
  // "" outside what is stored.
  std::string Text(int row, int col) const;
  const CellText* At(int row, int col) const;
  void Set(int row, int col, const CellText& text);
  void SetText(int row, int col, std::string_view text) { Set(row, col, texts_.Keep(text)); }
  // Every stored cell that is not empty, row by row.
  template <class F>
  void ForEach(F&& each) const {
    for (size_t r = 0; r < rows_.size(); ++r) {
      for (size_t c = 0; c < rows_[r].size(); ++c) {
        if (!rows_[r][c].Empty()) each(static_cast<int>(r), static_cast<int>(c), rows_[r][c]);
      }
    }
  }
  TextStore& Texts() { return texts_; }
  const TextStore& Texts() const { return texts_; }
  // Gives back the room rows were given beyond their last cell.
  void Compact();
  // The memory the grid takes, for the benchmarks.
  size_t Bytes() const;

 private:
  std::vector<std::vector<CellText>> rows_;
  size_t widest_ = 0;  // a new row is given room for the widest row so far at once
  TextStore texts_;
};

}  // namespace vantrel
