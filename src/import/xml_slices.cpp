#include "import/xml_slices.h"

#include "import/xml_util.h"

namespace vantrel {

namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// The '>' that ends the tag opened at `from`, skipping quoted attribute values; npos if none.
size_t TagEnd(std::string_view xml, size_t from) {
  char quote = 0;
  for (size_t i = from; i < xml.size(); ++i) {
    const char c = xml[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

// The '<' of the first start tag whose local name is `local`; npos if none.
size_t FindStartTag(std::string_view xml, std::string_view local) {
  for (size_t at = xml.find(local); at != std::string_view::npos; at = xml.find(local, at + 1)) {
    const size_t after = at + local.size();
    if (after >= xml.size() || IsNameChar(xml[after])) continue;
    size_t begin = at;
    if (begin > 0 && xml[begin - 1] == ':') {
      --begin;
      while (begin > 0 && IsNameChar(xml[begin - 1]) && xml[begin - 1] != ':') --begin;
    }
    if (begin > 0 && xml[begin - 1] == '<') return begin - 1;
  }
  return std::string_view::npos;
}

// The "</name" that closes an element whose content starts at `from`; npos if none.
size_t FindClose(std::string_view xml, size_t from, std::string_view name) {
  for (size_t at = xml.find('<', from); at != std::string_view::npos; at = xml.find('<', at + 1)) {
    const std::string_view rest = xml.substr(at);
    if (rest.starts_with("<![CDATA[") || rest.starts_with("<!--")) {
      const size_t end = xml.find(rest[2] == '-' ? "-->" : "]]>", at);
      if (end == std::string_view::npos) return end;
      at = end;
    } else if (rest.size() > name.size() + 2 && rest[1] == '/' &&
               rest.substr(2, name.size()) == name && !IsNameChar(rest[name.size() + 2])) {
      return at;
    }
  }
  return std::string_view::npos;
}

Status Damaged(std::string_view part, std::string_view why, size_t at) {
  return Status::Error("часть " + std::string(part) + " книги повреждена: " + std::string(why) +
                       " (байт " + std::to_string(at) + ")");
}

}  // namespace

Status ForEachChildElement(std::string& xml, std::string_view parent, std::string_view part,
                           const std::function<Status(pugi::xml_node child, double done)>& each) {
  const std::string_view text(xml);
  const size_t open = FindStartTag(text, parent);
  if (open == std::string_view::npos)
    return Damaged(part, "нет элемента " + std::string(parent), 0);
  size_t i = TagEnd(text, open);
  if (i == std::string_view::npos) return Damaged(part, "незакрытый тег", open);
  if (text[i - 1] == '/') return Status::Ok();  // an empty list
  ++i;
  const unsigned options =
      pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata_single;
  pugi::xml_document doc;
  for (;;) {
    i = text.find('<', i);
    if (i == std::string_view::npos) return Damaged(part, std::string(parent) + " не закрыт", open);
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("</")) return Status::Ok();
    if (rest.starts_with("<!--") || rest.starts_with("<?") || rest.starts_with("<![CDATA[")) {
      const std::string_view close = rest[1] == '?' ? "?>" : rest[2] == '-' ? "-->" : "]]>";
      const size_t end = text.find(close, i);
      if (end == std::string_view::npos) return Damaged(part, "незакрытый комментарий", i);
      i = end + close.size();
      continue;
    }
    size_t nameEnd = i + 1;
    while (nameEnd < text.size() && IsNameChar(text[nameEnd])) ++nameEnd;
    const std::string_view name = text.substr(i + 1, nameEnd - i - 1);
    if (name.empty()) return Damaged(part, "не элемент", i);
    const size_t tagEnd = TagEnd(text, nameEnd);
    if (tagEnd == std::string_view::npos) return Damaged(part, "незакрытый тег", i);
    size_t end = tagEnd + 1;
    if (text[tagEnd - 1] != '/') {
      // Children of the list do not nest in themselves: the first closing tag of the name
      // outside comments and character data ends it.
      const size_t at = FindClose(text, end, name);
      if (at == std::string_view::npos) return Damaged(part, std::string(name) + " не закрыт", i);
      end = TagEnd(text, at);
      if (end == std::string_view::npos) return Damaged(part, "незакрытый тег", at);
      ++end;
    }
    const pugi::xml_parse_result r = doc.load_buffer_inplace(xml.data() + i, end - i, options);
    if (!r) return Damaged(part, r.description(), i + static_cast<size_t>(r.offset));
    if (Status s =
            each(doc.first_child(), static_cast<double>(end) / static_cast<double>(text.size()));
        !s) {
      return s;
    }
    i = end;
  }
}

}  // namespace vantrel
