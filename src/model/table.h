// A dense, 1-based table of owned records with a fixed capacity.
// Every table of the model goes through this one type, so that the capacity limits and the
// "position 0 never reaches a table" rule are enforced in one place.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace vantrel {

template <class T, int Capacity>
class RecordTable {
 public:
  static constexpr int kCapacity = Capacity;

  RecordTable() = default;
  RecordTable(RecordTable&&) noexcept = default;
  RecordTable& operator=(RecordTable&&) noexcept = default;

  int Count() const { return static_cast<int>(items_.size()); }
  bool Full() const { return Count() >= Capacity; }
  bool Valid(int pos) const { return pos >= 1 && pos <= Count(); }

  // The record at a 1-based position, or nullptr when the position is not occupied.
  T* Find(int pos) { return Valid(pos) ? items_[pos - 1].get() : nullptr; }
  const T* Find(int pos) const { return Valid(pos) ? items_[pos - 1].get() : nullptr; }

  // The record at a position the caller has checked (or obtained from this table).
  T& operator[](int pos) { return *items_.at(static_cast<size_t>(pos - 1)); }
  const T& operator[](int pos) const { return *items_.at(static_cast<size_t>(pos - 1)); }

  // Appends a record and returns it; nullptr when the table is full.
  T* Append(std::unique_ptr<T> rec) {
    if (Full()) return nullptr;
    items_.push_back(std::move(rec));
    return items_.back().get();
  }
  T* Append() { return Append(std::make_unique<T>()); }

  // Removes the record at pos; later records move down one position.
  void Remove(int pos) {
    if (Valid(pos)) items_.erase(items_.begin() + (pos - 1));
  }
  void Clear() { items_.clear(); }

  // Detaches the record at pos from the table (used when a fully read record joins another table).
  std::unique_ptr<T> Take(int pos) {
    if (!Valid(pos)) return nullptr;
    auto rec = std::move(items_[pos - 1]);
    items_.erase(items_.begin() + (pos - 1));
    return rec;
  }

  // Iteration in table order yields references to the records.
  template <class Ref, class Inner>
  class Iter {
   public:
    explicit Iter(Inner it) : it_(it) {}
    Ref operator*() const { return **it_; }
    Iter& operator++() {
      ++it_;
      return *this;
    }
    bool operator!=(const Iter& o) const { return it_ != o.it_; }

   private:
    Inner it_;
  };
  using iterator = Iter<T&, typename std::vector<std::unique_ptr<T>>::iterator>;
  using const_iterator = Iter<const T&, typename std::vector<std::unique_ptr<T>>::const_iterator>;
  iterator begin() { return iterator(items_.begin()); }
  iterator end() { return iterator(items_.end()); }
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }

 private:
  std::vector<std::unique_ptr<T>> items_;
};

}  // namespace vantrel
