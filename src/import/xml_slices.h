// Large workbook parts (a sheet's rows, a book's shared strings) are long lists of small
// elements. Parsed whole, their document would take several times the text's size; here each
// child of the list is cut out of the text and parsed on its own, so memory follows the one
// child and what the caller keeps of it. The text may also come a piece at a time, so that not
// even the part's text is held whole.
#pragma once

#include <pugixml.hpp>

#include <functional>
#include <string>
#include <string_view>

#include "model/status.h"

namespace vantrel {

// Calls `each` with every child element of the first element whose local name is `parent`, in
// order, with the share of the text passed so far (0..1). The text is parsed in place and left
// changed. Stops at the first refusal of `each`; a child that does not parse, or a list that
// does not close, refuses the part (named `part` in the message).
using EachChild = std::function<Status(pugi::xml_node child, double done)>;
Status ForEachChildElement(std::string& xml, std::string_view parent, std::string_view part,
                           const EachChild& each);

// The text of a part a piece at a time: appends the next piece to `text` and says how many
// bytes it added, 0 at the end of the part.
using TextPieces = std::function<Result<size_t>(std::string& text)>;

// The same walk over a part that arrives in pieces; `size` is the part's expected size, for the
// share passed so far.
Status ForEachChildElement(const TextPieces& pieces, size_t size, std::string_view parent,
                           std::string_view part, const EachChild& each);

}  // namespace vantrel
