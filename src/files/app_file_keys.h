// The keys of the application file, section by section, in the order they are written. The
// writer walks these tables and the reader looks keys up in them, so a key cannot be written
// under one spelling and read under another. Keys that need more than one field (counts of
// tables, the matrix blocks) are marked Special and handled by the writer and reader themselves.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

#include "model/records.h"

namespace vantrel::appfile {

template <class R>
struct TextRef {
  std::string R::*field;
  size_t capacity;
};

// A count stored in the record; read back only within 0..capacity.
template <class R>
struct CountRef {
  int R::*field;
  int capacity;
};

// A list of kMaxMembers elements whose length is another field of the record. A gated list is
// written only when its length is above 0 and read only once that length is known, with that
// many elements; an open list is always written and read with as many elements as its line holds.
template <class R, class E>
struct ListRef {
  List1<E, kMaxMembers> R::*field;
  int R::*count;
  bool gated;
};

// The records that have ListRef keys. Only for these is the list code instantiated: for the others
// the compiler would otherwise see list accesses into records too small to hold one and warn.
template <class R>
inline constexpr bool kHasLists =
    std::is_same_v<R, TVarSet> || std::is_same_v<R, TEF> || std::is_same_v<R, XlsDescriptor>;

template <class R>
struct FormulaRef {
  TFormula R::*field;
};

// Keys whose value is not one field of the record.
enum class Special { ProcN, VSN, ServerN, LinkN, EFN, TunN, PVN, WDNum, HVN, VVN };

template <class R>
using FieldRef =
    std::variant<int R::*, double R::*, uint8_t R::*, bool R::*, TextRef<R>, FormulaRef<R>,
                 CountRef<R>, ListRef<R, int>, ListRef<R, uint8_t>, ListRef<R, double>, Special>;

template <class R>
struct FieldDef {
  std::string_view key;
  FieldRef<R> ref;
  bool readBack = true;  // false: written for the record's sake but never read back
};

template <class R>
using Fields = std::span<const FieldDef<R>>;

Fields<TApp> AppFields();
Fields<TProcessor> ProcFields();
Fields<XlsDescriptor> XlsFields();
Fields<TVarSet> VarSetFields();
Fields<TServer> ServerFields();
Fields<TLink> LinkFields();
Fields<TWDLink> WDLinkFields();
Fields<TEF> EFFields();
Fields<TTun> TunFields();  // the first twelve keys; the matrix part follows them
Fields<TTF> MVTFFields();  // one block of the MVTF key
Fields<TTF> TFFields();    // one block of the TF key

// The per-side lists of a relation matrix, written after its Ctrl and Kmodel blocks.
enum class Side { Rows, Columns, Larger };  // HVN, VVN, the larger of the two
struct TunListDef {
  std::string_view key;
  std::variant<List1<double, kMaxTunSide> TTun::*, List1<int, kMaxTunSide> TTun::*> field;
  Side side;
};
std::span<const TunListDef> TunLists();

inline bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Case-insensitive look-up of a key in a section's table; nullptr when no key matches. `next` is
// where the previous key was found plus one: files list their keys in table order, so that is
// where the next one usually is.
template <class R>
const FieldDef<R>* FindField(Fields<R> fields, std::string_view key, size_t& next) {
  if (next < fields.size() && SameKey(fields[next].key, key)) return &fields[next++];
  for (size_t i = 0; i < fields.size(); ++i) {
    if (SameKey(fields[i].key, key)) {
      next = i + 1;
      return &fields[i];
    }
  }
  return nullptr;
}

}  // namespace vantrel::appfile
