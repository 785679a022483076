// Large workbook parts (a sheet's rows, a book's shared strings, a spreadsheet's table) are long
// lists of small elements. Parsed whole, their document would take several times the text's
// size; here the text is walked a tag at a time as it arrives in pieces, and only the small
// elements a reader asks for (a cell, a string item) are cut out and parsed on their own. Memory
// follows the one element taken and the tag being read, whatever the size of the elements around
// them; time follows the length of the text; nesting is counted, never recursed into.
#pragma once

#include <pugixml.hpp>

#include <functional>
#include <string>
#include <string_view>

#include "import/zip_package.h"
#include "model/status.h"

namespace vantrel {

// Elements nest at most this deep in a part; deeper nesting is refused as damage.
inline constexpr int kMaxXmlDepth = 256;
// An element taken whole, or one tag, comment or instruction, takes at most this many bytes of
// text.
inline constexpr size_t kMaxXmlSlice = 4u << 20;

// The text of a part a piece at a time: appends the next piece to `text` and says how many
// bytes it added, 0 at the end of the part.
using TextPieces = std::function<Result<size_t>(std::string& text)>;

// What a reader does with an element it meets: passes over it with all it holds, enters it (its
// start tag is handed over, then its children are met one by one, then its end), or takes it
// whole, parsed with all it holds.
enum class XmlStep { kSkip, kEnter, kTake };

class XmlVisitor {
 public:
  virtual ~XmlVisitor() = default;
  // An element met at the top of the part or among the children of an element entered, by its
  // name without prefix.
  virtual XmlStep Meet(std::string_view local) = 0;
  // The start tag of an element entered, with its attributes and no children.
  virtual Status Enter(pugi::xml_node start) = 0;
  // An element taken; `done` is the share of the part passed (0..1).
  virtual Status Take(pugi::xml_node element, double done) = 0;
  // The end of an element entered.
  virtual Status Leave(std::string_view local, double done) = 0;
  // True once the reader has all it wants: the rest of the part is not read.
  virtual bool Finished() const = 0;
};

// Walks a part (named `part` in messages) whose text comes from `pieces`; `size` is its expected
// size, for the share passed. Stops at the first refusal of the visitor; damage (a tag not
// closed, an end tag of another name, nesting past kMaxXmlDepth, a slice past kMaxXmlSlice, an
// element taken that does not parse) refuses the part with the byte where it lies.
Status WalkXml(const TextPieces& pieces, size_t size, std::string_view part, XmlVisitor& visitor);

// The common walk: takes every child element of the first element whose local name is `parent`
// and calls `each` with it and the share passed, in order; the rest of the part is not read.
// A part without that element is refused.
using EachChild = std::function<Status(pugi::xml_node child, double done)>;
Status ForEachChildElement(const TextPieces& pieces, size_t size, std::string_view parent,
                           std::string_view part, const EachChild& each);

// The same walks over a part of a package as it inflates, refused past `cap` bytes.
Status WalkXml(const ZipPackage& pkg, const std::string& part, size_t cap, XmlVisitor& visitor);
Status ForEachChildElement(const ZipPackage& pkg, const std::string& part, size_t cap,
                           std::string_view parent, const EachChild& each);

// The message for damage at byte `at` of a part.
Status XmlDamaged(std::string_view part, std::string_view why, size_t at);

}  // namespace vantrel
