#include "import/xml_slices.h"

#include "import/xml_util.h"

#include <algorithm>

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

// The '<' of the first start tag whose local name is `local` and which ends after `from`; npos if
// none.
size_t FindStartTag(std::string_view xml, std::string_view local, size_t from) {
  for (size_t at = xml.find(local, from); at != std::string_view::npos;
       at = xml.find(local, at + 1)) {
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

// The walk over a text that may be only the beginning of the part: whatever is cut short by the
// end of `xml` while `more` can still add to it is looked at again once it has.
class ChildWalk {
 public:
  ChildWalk(std::string& xml, const TextPieces* more, size_t size, std::string_view parent,
            std::string_view part)
      : xml_(xml),
        more_(more),
        size_(size),
        parent_(parent),
        part_(part),
        atEnd_(more == nullptr) {}

  Status Run(const EachChild& each) {
    // The list's start tag; the search goes on a little before where the text was cut.
    size_t open = std::string_view::npos, i = std::string_view::npos;
    for (size_t from = 0;;) {
      const std::string_view text(xml_);
      open = FindStartTag(text, parent_, from);
      if (open != std::string_view::npos) i = TagEnd(text, open);
      if (i != std::string_view::npos) break;
      from =
          open != std::string_view::npos ? open : text.size() - std::min<size_t>(text.size(), 256);
      auto added = More(0);
      if (!added) return added.status();
      if (!*added) {
        return open == std::string_view::npos
                   ? Damaged(part_, "нет элемента " + std::string(parent_), 0)
                   : Damaged(part_, "незакрытый тег", open);
      }
    }
    if (xml_[i - 1] == '/') return Status::Ok();  // an empty list
    openAt_ = base_ + open;
    i_ = i + 1;
    for (;;) {
      size_t begin = 0, end = 0;
      auto step = Step(begin, end);
      if (!step) return step.status();
      if (*step == kDone) return Status::Ok();
      if (*step == kMore) {
        auto added = More(i_);
        if (!added) return added.status();
        if (!*added) atEnd_ = true;
        continue;
      }
      const pugi::xml_parse_result r =
          doc_.load_buffer_inplace(xml_.data() + begin, end - begin, kOptions);
      if (!r) return Damaged(part_, r.description(), base_ + begin + static_cast<size_t>(r.offset));
      const double done = static_cast<double>(base_ + end) /
                          static_cast<double>(std::max(size_, base_ + xml_.size()));
      if (Status s = each(doc_.first_child(), done); !s) return s;
      i_ = end;
    }
  }

 private:
  enum Next { kChild, kDone, kMore };
  static constexpr unsigned kOptions =
      pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata_single;
  // The longest opening that tells what follows a '<': "<![CDATA[".
  static constexpr size_t kLongestOpening = 9;

  // The next child of the list from i_: its text [begin, end); comments, instructions and
  // character data between children are passed over.
  Result<Next> Step(size_t& begin, size_t& end) {
    const std::string_view text(xml_);
    // What is cut short waits for more, unless no more comes: then it is damage.
    const auto cut = [&](std::string_view why, size_t at) -> Result<Next> {
      if (!atEnd_) return kMore;
      return Damaged(part_, why, at);
    };
    for (;;) {
      const size_t i = text.find('<', i_);
      if (i == std::string_view::npos) {
        i_ = text.size();
        return cut(std::string(parent_) + " не закрыт", openAt_);
      }
      i_ = i;
      const std::string_view rest = text.substr(i);
      if (rest.size() < kLongestOpening && !atEnd_) return kMore;
      if (rest.starts_with("</")) return kDone;
      if (rest.starts_with("<!--") || rest.starts_with("<?") || rest.starts_with("<![CDATA[")) {
        const std::string_view close = rest[1] == '?' ? "?>" : rest[2] == '-' ? "-->" : "]]>";
        const size_t stop = text.find(close, i);
        if (stop == std::string_view::npos) return cut("незакрытый комментарий", base_ + i);
        i_ = stop + close.size();
        continue;
      }
      size_t nameEnd = i + 1;
      while (nameEnd < text.size() && IsNameChar(text[nameEnd])) ++nameEnd;
      const std::string_view name = text.substr(i + 1, nameEnd - i - 1);
      if (name.empty()) return Damaged(part_, "не элемент", base_ + i);
      const size_t tagEnd = TagEnd(text, nameEnd);
      if (tagEnd == std::string_view::npos) return cut("незакрытый тег", base_ + i);
      end = tagEnd + 1;
      if (text[tagEnd - 1] != '/') {
        // Children of the list do not nest in themselves: the first closing tag of the name
        // outside comments and character data ends it.
        const size_t at = FindClose(text, end, name);
        if (at == std::string_view::npos) return cut(std::string(name) + " не закрыт", base_ + i);
        end = TagEnd(text, at);
        if (end == std::string_view::npos) return cut("незакрытый тег", base_ + at);
        ++end;
      }
      begin = i;
      return kChild;
    }
  }

  // Drops the text before `keep` (nothing of it is looked at again) and adds the next piece:
  // how many bytes came, 0 at the end of the part.
  Result<size_t> More(size_t keep) {
    if (more_ == nullptr) return size_t{0};
    xml_.erase(0, keep);
    base_ += keep;
    i_ -= keep;
    return (*more_)(xml_);
  }

  std::string& xml_;
  const TextPieces* more_;
  size_t size_;
  std::string_view parent_;
  std::string_view part_;
  pugi::xml_document doc_;
  bool atEnd_;         // nothing more comes
  size_t base_ = 0;    // where in the part xml_ begins
  size_t openAt_ = 0;  // where in the part the list's start tag is
  size_t i_ = 0;       // where in xml_ the walk is
};

}  // namespace

Status ForEachChildElement(std::string& xml, std::string_view parent, std::string_view part,
                           const EachChild& each) {
  return ChildWalk(xml, nullptr, xml.size(), parent, part).Run(each);
}

Status ForEachChildElement(const TextPieces& pieces, size_t size, std::string_view parent,
                           std::string_view part, const EachChild& each) {
  std::string xml;
  return ChildWalk(xml, &pieces, size, parent, part).Run(each);
}

}  // namespace vantrel
