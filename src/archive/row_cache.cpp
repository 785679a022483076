#include "archive/row_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "archive/cell_text.h"
#include "archive/columns.h"
#include "archive/walk.h"
#include "model/text.h"

namespace vantrel {

namespace {

using namespace archive_walk;

uint64_t Bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

enum class Kind : uint8_t { kText, kInt, kBool, kReal, kEmpty, kList, kMatrix };

// One cell of the previous row, in walk order (relations apart, see RelationMemo).
struct CellMemo {
  uint64_t key = 0;        // the value's bits; a list's length; a matrix's rows and columns
  uint64_t slot = 0;       // lists and matrices: where their elements are kept in `elements`
  uint32_t slotBytes = 0;  // how many bytes they may take there
  uint32_t len = 0;        // length of the cell's text, without its ";"
  // Relations walked before this cell. Together with the kind and the slot size it checks that
  // the model still has the shape the memo was taken from.
  uint64_t relations = 0;
  Kind kind = Kind::kEmpty;
};

// A relation of the previous row. Its 15 cells are taken as one: the head (inputID .. freq),
// the output, the four texts and the tail (timeDelay .. typ). Usually only the output moves:
// where the cells lie and the output are kept apart from the rest, which is read only for the
// relations of a matrix whose revision moved.
struct RelationSpan {
  uint64_t output;
  uint32_t restLen;   // the texts and the tail, each cell with its ";"
  uint8_t headLen;    // head cells, each with its ";"
  uint8_t outputLen;  // the output cell without its ";"
};
struct RelationMemo {
  uint64_t c, dispersion, freq, timeDelay, k;
  int32_t inputID, outputID, inputOrder, OutputOrder, typ;
  uint32_t textLen[4];  // num, denum, initial, str without their ";"
};

// Bytes a row buffer keeps readable past the row's end, for the short copies.
constexpr size_t kSlack = 64;

// Room for a relation's cells other than its texts: four integers and six reals with their ";"
// and the integer typ, with some margin.
constexpr size_t kRelationRoom = 6 * (kMaxIntCell + 1) + 6 * (kMaxRealCell + 1);

template <class T>
char* WriteValue(char* p, T v, char sep) {
  if constexpr (std::is_floating_point_v<T>) {
    return WriteArchiveReal(p, v, sep);
  } else {
    return WriteArchiveInt(p, v);
  }
}

template <class T>
constexpr size_t ValueRoom() {
  return std::is_floating_point_v<T> ? kMaxRealCell : kMaxIntCell;
}

// A row's bytes. Sized exactly and left uninitialised: a string would double its capacity
// and clear every new byte, which for a row of megabytes costs as much as writing it.
class RowBuffer {
 public:
  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  size_t size() const { return size_; }
  // Makes room for `n` bytes, keeping the first `keep`.
  void Resize(size_t n, size_t keep) {
    if (n <= size_) return;
    std::unique_ptr<char[]> bigger(new char[n]);
    if (keep > 0) std::memcpy(bigger.get(), data_.get(), keep);
    data_ = std::move(bigger);
    size_ = n;
  }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
};

}  // namespace

struct ArchiveRowCache::Memo {
  RowBuffer rows[2];  // the row being written and the previous one
  size_t rowLen[2] = {0, 0};
  std::string fallback;  // a row the memo could not describe
  int cur = 0;
  size_t prevBegin = 0, prevEnd = 0;  // the value cells of the previous row
  bool valid = false;                 // the memo describes the previous row
  char separator = '.';
  std::vector<CellMemo> cells;
  std::vector<RelationSpan> spans;  // one per relation, in walk order
  std::vector<RelationMemo> relations;
  std::vector<uint64_t> revisions;      // each matrix's relations' revision, in walk order
  std::vector<unsigned char> elements;  // lists' and matrices' elements as they were
  std::vector<double> outputs;          // a matrix's relation outputs, gathered
  std::string scratch;

  void Clear() {
    valid = false;
    cells.clear();
    spans.clear();
    relations.clear();
    revisions.clear();
    elements.clear();
  }
};

namespace {

// The walk's sink. With `fill` it writes every cell and records the memo from scratch; otherwise
// it compares each cell with the memo, lets unchanged cells accumulate into a run of the
// previous row that is copied at the next changed cell, and writes and records changed cells.
class CachedRowSink {
 public:
  static constexpr bool kNames = false;

  CachedRowSink(ArchiveRowCache::Memo& m, RowBuffer& out, size_t at, const char* prev, bool fill)
      : m_(m),
        out_(out),
        p_(out.data() + at),
        end_(out.data() + out.size()),
        src_(prev),
        copyFrom_(prev),
        fill_(fill),
        sep_(m.separator) {}

  // Copies the last run. With the previous row's end: whether the walk consumed exactly the
  // memo; the written text ends at the returned offset (0 when the memo did not fit).
  size_t Finish(const char* prevEnd) {
    if (broken_) return 0;
    if (!fill_) {
      if (src_ != prevEnd || ci_ != m_.cells.size() || ri_ != m_.relations.size() ||
          ti_ != m_.revisions.size()) {
        return 0;
      }
      Copy();
    }
    return static_cast<size_t>(p_ - out_.data());
  }

  void Text(std::string_view, std::string_view v) {
    CellMemo* c = Visit(Kind::kText, 0);
    if (c == nullptr) return;
    if (!fill_ && SameArchiveText(v, {src_, c->len}, m_.scratch)) {
      Keep(*c);
      return;
    }
    Replace(*c);
    Ensure(v.size() + 1);
    char* start = p_;
    p_ = WriteArchiveText(p_, v);
    Close(*c, start);
  }

  void Int(std::string_view, long long v) {
    Scalar(Kind::kInt, static_cast<uint64_t>(v),
           [v](char* p, char) { return WriteArchiveInt(p, v); });
  }
  void Bool(std::string_view, bool v) {
    Scalar(Kind::kBool, v ? 1 : 0, [v](char* p, char) {
      const std::string_view t = v ? "True" : "False";
      std::memcpy(p, t.data(), t.size());
      return p + t.size();
    });
  }
  void Real(std::string_view, double v) {
    Scalar(Kind::kReal, Bits(v), [v](char* p, char sep) { return WriteArchiveReal(p, v, sep); });
  }
  void Empty(std::string_view) {
    Scalar(Kind::kEmpty, 0, [](char* p, char) { return p; });
  }

  // Elements 1..n, each followed by ",". The memo keeps the elements as they were.
  template <class L>
  void List(std::string_view, const L& list, int n) {
    using T = std::remove_cvref_t<decltype(list[0])>;
    constexpr int capacity = static_cast<int>(std::tuple_size_v<L>) - 1;
    if (n < 0 || n > capacity) {
      broken_ = true;
      return;
    }
    CellMemo* c = Visit(Kind::kList, capacity * sizeof(T));
    if (c == nullptr) return;
    const size_t bytes = static_cast<size_t>(n) * sizeof(T);
    unsigned char* slot = m_.elements.data() + c->slot;
    if (!fill_ && c->key == static_cast<uint64_t>(n) && std::memcmp(slot, &list[1], bytes) == 0) {
      Keep(*c);
      return;
    }
    Replace(*c);
    Ensure(static_cast<size_t>(n) * (ValueRoom<T>() + 1) + 1);
    char* start = p_;
    for (int k = 1; k <= n; ++k) {
      p_ = WriteValue(p_, list[k], sep_);
      *p_++ = ',';
    }
    Close(*c, start);
    std::memcpy(slot, &list[1], bytes);
    c->key = static_cast<uint64_t>(n);
  }

  // For each row: "(" + each element followed by "," + "),". column(j) holds rows elements.
  template <class F>
  void Matrix(std::string_view, int rows, int cols, F&& column) {
    using T = std::remove_cvref_t<decltype(*column(1))>;
    if (rows < 0 || cols < 0 || rows > kMaxTunSide || cols > kMaxTunSide) {
      broken_ = true;
      return;
    }
    const size_t colBytes = static_cast<size_t>(rows) * sizeof(T);
    CellMemo* c = Visit(Kind::kMatrix, static_cast<uint32_t>(colBytes * cols));
    if (c == nullptr) return;
    const T* col[kMaxTunSide] = {};
    if (rows > 0) {
      for (int j = 1; j <= cols; ++j) col[j - 1] = column(j);
    }
    const uint64_t key = (static_cast<uint64_t>(rows) << 32) | static_cast<uint32_t>(cols);
    unsigned char* slot = m_.elements.data() + c->slot;
    bool same = !fill_ && c->key == key;
    for (int j = 0; same && j < cols && rows > 0; ++j) {
      same = std::memcmp(slot + j * colBytes, col[j], colBytes) == 0;
    }
    if (same) {
      Keep(*c);
      return;
    }
    Replace(*c);
    Ensure(static_cast<size_t>(rows) * (static_cast<size_t>(cols) * (ValueRoom<T>() + 1) + 3) + 1);
    char* start = p_;
    for (int i = 0; i < rows; ++i) {
      *p_++ = '(';
      for (int j = 0; j < cols; ++j) {
        p_ = WriteValue(p_, col[j][i], sep_);
        *p_++ = ',';
      }
      *p_++ = ')';
      *p_++ = ',';
    }
    Close(*c, start);
    for (int j = 0; j < cols && rows > 0; ++j) std::memcpy(slot + j * colBytes, col[j], colBytes);
    c->key = key;
  }

  // The cache lines of a relation that hold its archived fields.
  static void Prefetch(const TTF& tf) {
    __builtin_prefetch(&tf.output);
    __builtin_prefetch(&tf.inputID);
    __builtin_prefetch(&tf.expression.Source);
    __builtin_prefetch(&tf.num);
    __builtin_prefetch(&tf.initial);
  }

  // Before a matrix's relations: when none of them changed since the previous row (the
  // matrix's revision stands), only their outputs can differ; they are taken here, all at once,
  // and the walk skips the relations. Otherwise they come one by one through Relation.
  bool KeptRelations(const TTun& tun) {
    const uint64_t revision = tun.Revision();
    if (fill_) {
      m_.revisions.push_back(revision);
      return false;
    }
    if (broken_ || ti_ >= m_.revisions.size()) {
      broken_ = true;
      return true;
    }
    const bool kept = m_.revisions[ti_] == revision;
    m_.revisions[ti_++] = revision;
    if (!kept) return false;
    const int rows = tun.HVN();
    const int cols = tun.VVN();
    const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    if (n == 0) return true;
    if (n > m_.relations.size() - ri_) {
      broken_ = true;
      return true;
    }
    // The outputs in storage order first, a steady stride the hardware follows; then the row
    // order of the archive from that small array.
    m_.outputs.resize(n);
    for (int j = 1; j <= cols; ++j) {
      const TTF* column = tun.TFColumn(j);
      double* to = m_.outputs.data() + static_cast<size_t>(j - 1) * rows;
      for (int i = 0; i < rows; ++i) to[i] = column[i].output;
    }
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j < cols; ++j) {
#ifndef NDEBUG
        CheckKept(tun.TF(i + 1, j + 1), m_.spans[ri_], m_.relations[ri_]);
#endif
        Output(m_.spans[ri_++], m_.outputs[static_cast<size_t>(j) * rows + i]);
      }
    }
    return true;
  }

  void Relation(const TTF& tf) {
    if (fill_) {
      m_.spans.emplace_back();
      m_.relations.emplace_back();
      WriteRelation(tf, m_.spans.back(), m_.relations.back());
      return;
    }
    if (broken_ || ri_ >= m_.relations.size()) {
      broken_ = true;
      return;
    }
    RelationSpan& span = m_.spans[ri_];
    RelationMemo& r = m_.relations[ri_++];
    if (Moved(tf, r) == 0 && SameTexts(tf, r, Texts(span))) {
      Output(span, tf.output);
      return;
    }
    Copy();
    src_ = End(span);
    copyFrom_ = src_;
    WriteRelation(tf, span, r);
  }

 private:
  // The previous row's texts of relation r, which src_ is at, and the end of its cells.
  const char* Texts(const RelationSpan& r) const {
    return src_ + r.headLen + r.outputLen + 1;
  }
  const char* End(const RelationSpan& r) const {
    return Texts(r) + r.restLen;
  }

  // Non-zero when a cell of the relation other than its texts and output changed.
  static uint64_t Moved(const TTF& tf, const RelationMemo& r) {
    return (Bits(tf.c) ^ r.c) | (Bits(tf.dispersion) ^ r.dispersion) | (Bits(tf.freq) ^ r.freq) |
           (Bits(tf.timeDelay) ^ r.timeDelay) | (Bits(tf.k) ^ r.k) |
           static_cast<uint32_t>((tf.inputID ^ r.inputID) | (tf.outputID ^ r.outputID) |
                                 (tf.inputOrder ^ r.inputOrder) | (tf.OutputOrder ^ r.OutputOrder) |
                                 (tf.typ ^ r.typ));
  }

#ifndef NDEBUG
  // A relation changed behind its matrix's revision would be archived with its old cells; test
  // builds stop there.
  void CheckKept(const TTF& tf, const RelationSpan& span, const RelationMemo& r) {
    if (Moved(tf, r) != 0 || !SameTexts(tf, r, Texts(span))) {
      std::fputs("relation changed without marking its matrix's revision\n", stderr);
      std::abort();
    }
  }
#endif

  // The relation's cells as in the previous row but for its output, which may have moved (as
  // it does every step): the run is copied up to it, the output written, the run goes on after.
  void Output(RelationSpan& r, double output) {
    const char* texts = Texts(r);
    const char* end = End(r);
    if (Bits(output) == r.output) {
      src_ = end;
      return;
    }
    src_ += r.headLen;
    Copy();
    Ensure(kMaxRealCell + 1);
    char* start = p_;
    p_ = WriteArchiveReal(p_, output, sep_);
    r.outputLen = static_cast<uint8_t>(p_ - start);
    *p_++ = ';';
    r.output = Bits(output);
    copyFrom_ = texts;
    src_ = end;
  }

  // The memo of the next cell, or nullptr once the walk no longer matches the memo.
  CellMemo* Visit(Kind kind, uint32_t slotBytes) {
    if (broken_) return nullptr;
    if (fill_) {
      CellMemo& c = m_.cells.emplace_back();
      c.kind = kind;
      c.relations = m_.relations.size();
      c.slot = m_.elements.size();
      c.slotBytes = slotBytes;
      m_.elements.resize(m_.elements.size() + slotBytes);
      return &c;
    }
    if (ci_ >= m_.cells.size()) {
      broken_ = true;
      return nullptr;
    }
    CellMemo& c = m_.cells[ci_++];
    if (c.kind != kind || c.relations != ri_ || c.slotBytes != slotBytes) {
      broken_ = true;
      return nullptr;
    }
    return &c;
  }

  template <class W>
  void Scalar(Kind kind, uint64_t key, W&& write) {
    CellMemo* c = Visit(kind, 0);
    if (c == nullptr) return;
    if (!fill_ && c->key == key) {
      Keep(*c);
      return;
    }
    Replace(*c);
    Ensure(kMaxRealCell + 1);
    char* start = p_;
    p_ = write(p_, sep_);
    Close(*c, start);
    c->key = key;
  }

  // An unchanged cell joins the run to be copied.
  void Keep(const CellMemo& c) {
    src_ += c.len + 1;
  }
  // A changed cell: the run before it is copied and its old text skipped.
  void Replace(const CellMemo& c) {
    if (fill_) return;
    Copy();
    src_ += c.len + 1;
    copyFrom_ = src_;
  }
  void Close(CellMemo& c, const char* start) {
    c.len = static_cast<uint32_t>(p_ - start);
    *p_++ = ';';
  }
  // Most runs are the sixty-odd bytes between two relation outputs: copied in four fixed moves
  // rather than a call. The previous row has kSlack readable bytes past its end.
  void Copy() {
    const auto n = static_cast<size_t>(src_ - copyFrom_);
    if (n <= kSlack) {
      Ensure(kSlack);
      for (size_t k = 0; k < kSlack; k += 16) std::memcpy(p_ + k, copyFrom_ + k, 16);
    } else {
      Ensure(n);
      std::memcpy(p_, copyFrom_, n);
    }
    p_ += n;
  }
  void Ensure(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) Grow(n);
  }
  void Grow(size_t n) {
    const auto used = static_cast<size_t>(p_ - out_.data());
    out_.Resize(used + n + std::max<size_t>(used / 2, 1 << 16), used);
    p_ = out_.data() + used;
    end_ = out_.data() + out_.size();
  }

  bool SameTexts(const TTF& tf, const RelationMemo& r, const char* text) {
    const std::string_view texts[4] = {tf.num, tf.denum, tf.initial, tf.expression.Source};
    for (int k = 0; k < 4; ++k) {
      if (!SameArchiveText(texts[k], {text, r.textLen[k]}, m_.scratch)) return false;
      text += r.textLen[k] + 1;
    }
    return true;
  }

  void WriteRelation(const TTF& tf, RelationSpan& span, RelationMemo& r) {
    const std::string_view texts[4] = {tf.num, tf.denum, tf.initial, tf.expression.Source};
    size_t room = kRelationRoom;
    for (const std::string_view t : texts) room += t.size() + 1;
    Ensure(room);
    char* start = p_;
    for (const int v : {tf.inputID, tf.outputID, tf.inputOrder, tf.OutputOrder}) {
      p_ = WriteArchiveInt(p_, v);
      *p_++ = ';';
    }
    for (const double v : {tf.dispersion, tf.freq}) {
      p_ = WriteArchiveReal(p_, v, sep_);
      *p_++ = ';';
    }
    span.headLen = static_cast<uint8_t>(p_ - start);
    start = p_;
    p_ = WriteArchiveReal(p_, tf.output, sep_);
    span.outputLen = static_cast<uint8_t>(p_ - start);
    *p_++ = ';';
    const char* rest = p_;
    for (int k = 0; k < 4; ++k) {
      start = p_;
      p_ = WriteArchiveText(p_, texts[k]);
      r.textLen[k] = static_cast<uint32_t>(p_ - start);
      *p_++ = ';';
    }
    for (const double v : {tf.timeDelay, tf.k, tf.c}) {
      p_ = WriteArchiveReal(p_, v, sep_);
      *p_++ = ';';
    }
    p_ = WriteArchiveInt(p_, tf.typ);
    *p_++ = ';';
    span.restLen = static_cast<uint32_t>(p_ - rest);
    span.output = Bits(tf.output);
    r.c = Bits(tf.c);
    r.dispersion = Bits(tf.dispersion);
    r.freq = Bits(tf.freq);
    r.timeDelay = Bits(tf.timeDelay);
    r.k = Bits(tf.k);
    r.inputID = tf.inputID;
    r.outputID = tf.outputID;
    r.inputOrder = tf.inputOrder;
    r.OutputOrder = tf.OutputOrder;
    r.typ = tf.typ;
  }

  ArchiveRowCache::Memo& m_;
  RowBuffer& out_;
  char* p_;
  char* end_;
  const char* src_;       // the previous row at the cell being walked
  const char* copyFrom_;  // start of the run of unchanged cells not copied yet
  size_t ci_ = 0;         // next cell memo
  size_t ri_ = 0;         // next relation memo
  size_t ti_ = 0;         // next matrix revision
  bool fill_;
  bool broken_ = false;
  char sep_;
};

}  // namespace

ArchiveRowCache::ArchiveRowCache() : memo_(std::make_unique<Memo>()) {}
ArchiveRowCache::~ArchiveRowCache() = default;
ArchiveRowCache::ArchiveRowCache(ArchiveRowCache&&) noexcept = default;
ArchiveRowCache& ArchiveRowCache::operator=(ArchiveRowCache&&) noexcept = default;
ArchiveRowCache::ArchiveRowCache(const ArchiveRowCache&) : ArchiveRowCache() {}
ArchiveRowCache& ArchiveRowCache::operator=(const ArchiveRowCache& other) {
  if (this != &other) Reset();
  return *this;
}

void ArchiveRowCache::Reset() {
  if (memo_ == nullptr) memo_ = std::make_unique<Memo>();
  memo_->Clear();
}

std::string_view ArchiveRowCache::Row(const Workspace& ws, std::string_view stamp,
                                      std::string_view lineEnd) {
  if (memo_ == nullptr) memo_ = std::make_unique<Memo>();
  Memo& m = *memo_;
  const char sep = DecimalSeparator();
  if (sep != m.separator) {
    m.Clear();
    m.separator = sep;
  }
  const bool cached = m.valid;
  // Until this row is complete the memo describes no row: a failure part-way (an exception
  // from the model or the allocator) leaves the next row to start from scratch.
  m.valid = false;
  m.cur = 1 - m.cur;
  RowBuffer& out = m.rows[m.cur];
  const RowBuffer& prev = m.rows[1 - m.cur];
  // The previous row's length with some margin: rows grow and shrink a little as values move.
  // Without a previous row, the other buffer's size is the best guess there is.
  const size_t prevCells = cached ? m.prevEnd - m.prevBegin : prev.size();
  const size_t room = prevCells + prevCells / 16 + stamp.size() + 1 + (1 << 16);
  out.Resize(room, 0);

  char* p = WriteArchiveText(out.data(), stamp);
  *p++ = ';';
  const auto cellsBegin = static_cast<size_t>(p - out.data());
  size_t cellsEnd = 0;
  if (cached) {
    CachedRowSink s(m, out, cellsBegin, prev.data() + m.prevBegin, false);
    Walk(s, ws);
    cellsEnd = s.Finish(prev.data() + m.prevEnd);
  }
  if (cellsEnd == 0) {
    m.Clear();
    CachedRowSink s(m, out, cellsBegin, nullptr, true);
    Walk(s, ws);
    cellsEnd = s.Finish(nullptr);
    m.cells.shrink_to_fit();
    m.spans.shrink_to_fit();
    m.relations.shrink_to_fit();
    m.elements.shrink_to_fit();
  }
  if (cellsEnd == 0) {
    // A model the memo cannot describe (never expected): the plain writer, and no memo.
    m.Clear();
    m.fallback.clear();
    AppendArchiveRow(ws, stamp, m.fallback);
    m.fallback += lineEnd;
    return m.fallback;
  }
  out.Resize(cellsEnd + lineEnd.size() + kSlack, cellsEnd);
  std::memcpy(out.data() + cellsEnd, lineEnd.data(), lineEnd.size());
  m.rowLen[m.cur] = cellsEnd + lineEnd.size();
  m.prevBegin = cellsBegin;
  m.prevEnd = cellsEnd;
  m.valid = true;
  return {out.data(), m.rowLen[m.cur]};
}

size_t ArchiveRowCache::MemoryBytes() const {
  if (memo_ == nullptr) return 0;
  const Memo& m = *memo_;
  return m.rows[0].size() + m.rows[1].size() + m.cells.capacity() * sizeof(CellMemo) +
         m.spans.capacity() * sizeof(RelationSpan) + m.relations.capacity() * sizeof(RelationMemo) +
         m.elements.capacity() + m.scratch.capacity() + m.fallback.capacity();
}

}  // namespace vantrel
