// Large workbook parts (a sheet's rows, a book's shared strings) are long lists of small
// elements. Parsed whole, their document would take several times the text's size; here each
// child of the list is cut out of the text and parsed on its own, so memory follows the one
// child and what the caller keeps of it.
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
Status ForEachChildElement(std::string& xml, std::string_view parent, std::string_view part,
                           const std::function<Status(pugi::xml_node child, double done)>& each);

}  // namespace vantrel
