// Small helpers shared by the workbook XML readers: names without their namespace prefix, which
// writers choose freely ("x:c" and "c" are the same cell), and a parse in place that reports
// damage as a message.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

#include "model/status.h"

namespace vantrel {

inline std::string_view LocalName(const char* name) {
  const std::string_view n(name);
  const size_t colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// The first child element with the local name, or an empty node.
inline pugi::xml_node ChildNamed(pugi::xml_node parent, std::string_view local) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && LocalName(c.name()) == local) return c;
  }
  return {};
}

// The value of the attribute with the local name, or nullptr.
inline const char* AttributeNamed(pugi::xml_node node, std::string_view local) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (LocalName(a.name()) == local) return a.value();
  }
  return nullptr;
}

// Parses `bytes` in place (the document keeps pointers into them, so they must outlive it).
inline Status ParseXmlInPlace(pugi::xml_document& doc, std::string& bytes, std::string_view part) {
  const unsigned options =
      pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata_single;
  const pugi::xml_parse_result r = doc.load_buffer_inplace(bytes.data(), bytes.size(), options);
  if (!r) {
    return Status::Error("часть " + std::string(part) + " книги повреждена: " + r.description() +
                         " (байт " + std::to_string(r.offset) + ")");
  }
  return Status::Ok();
}

}  // namespace vantrel
