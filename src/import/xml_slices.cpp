#include "import/xml_slices.h"

#include <algorithm>
#include <vector>

namespace vantrel {

namespace {

constexpr size_t kPiece = 256u << 10;  // a part inflates this much at a time

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

std::string_view LocalOf(std::string_view name) {
  const size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string MegabytesText(size_t bytes) {
  return std::to_string(bytes >> 20) + " МБ";
}

// One walk over a part. The text is held from the first byte still needed (the start of the
// element being taken, else of the token being read); every search for the end of a token
// resumes where the last one stopped, so that a token or element arriving in many pieces is
// scanned once.
class Walk {
 public:
  Walk(const TextPieces& pieces, size_t size, std::string_view part, XmlVisitor& visitor)
      : pieces_(pieces), size_(size), part_(part), visitor_(visitor) {}

  Status Run() {
    for (;;) {
      if (visitor_.Finished()) return Status::Ok();
      Token t;
      auto kind = Next(t);
      if (!kind) return kind.status();
      if (*kind == kMore) {
        if (atEnd_) return AtEnd();
        if (Status s = More(); !s) return s;
        continue;
      }
      if (*kind == kStart) {
        if (Status s = Start(t); !s) return s;
      } else if (*kind == kEnd) {
        if (Status s = End(t); !s) return s;
      }
      pos_ = t.end;
      scan_ = pos_;
    }
  }

 private:
  enum Kind { kMore, kText, kOther, kStart, kEnd };
  struct Token {
    size_t end = 0;         // just past the token
    std::string_view name;  // of a start or end tag
    bool selfClosing = false;
  };
  struct Frame {
    std::string name;
    size_t at;
  };
  static constexpr unsigned kOptions =
      pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata;
  // The longest opening that tells what follows a '<': "<![CDATA[".
  static constexpr size_t kLongestOpening = 9;

  Status Damaged(std::string_view why, size_t at) const { return XmlDamaged(part_, why, at); }

  double Done() const {
    return static_cast<double>(base_ + pos_) /
           static_cast<double>(std::max(size_, base_ + xml_.size()));
  }

  int Depth() const { return static_cast<int>(open_.size()) + inner_; }

  // The token at pos_, or kMore when the text held ends before it does.
  Result<Kind> Next(Token& t) {
    const std::string_view text(xml_);
    if (pos_ >= text.size()) return kMore;
    if (text[pos_] != '<') {
      const size_t lt = text.find('<', pos_);
      t.end = lt == std::string_view::npos ? text.size() : lt;
      return kText;
    }
    const std::string_view rest = text.substr(pos_);
    if (rest.size() < kLongestOpening && !atEnd_) return kMore;
    if (rest.starts_with("<!--")) return Closed("-->", 4, t);
    if (rest.starts_with("<![CDATA[")) return Closed("]]>", 9, t);
    if (rest.starts_with("<?")) return Closed("?>", 2, t);
    if (rest.starts_with("<!")) return Declaration(t);
    const bool endTag = rest.starts_with("</");
    const size_t nameAt = pos_ + (endTag ? 2 : 1);
    size_t nameEnd = nameAt;
    while (nameEnd < text.size() && IsNameChar(text[nameEnd])) ++nameEnd;
    if (nameEnd == text.size() && !atEnd_) return kMore;
    if (nameEnd == nameAt) return Damaged("не элемент", base_ + pos_);
    const size_t gt = TagEnd(std::max(scan_, nameEnd));
    if (gt == std::string_view::npos) return kMore;
    t.end = gt + 1;
    t.name = text.substr(nameAt, nameEnd - nameAt);
    t.selfClosing = !endTag && text[gt - 1] == '/';
    return endTag ? kEnd : kStart;
  }

  // A comment, character data or instruction: from its `open` bytes to `close`.
  Kind Closed(std::string_view close, size_t open, Token& t) {
    const size_t from = std::max(scan_, pos_ + open);
    const size_t at = xml_.find(close, from);
    if (at == std::string::npos) {
      scan_ = std::max(from, xml_.size() - std::min(xml_.size(), close.size() - 1));
      return kMore;
    }
    t.end = at + close.size();
    return kOther;
  }

  // A document type declaration: to the '>' outside its bracketed internal subset.
  Kind Declaration(Token& t) {
    for (size_t i = std::max(scan_, pos_ + 2); i < xml_.size(); ++i) {
      const char c = xml_[i];
      if (c == '[') ++brackets_;
      if (c == ']' && brackets_ > 0) --brackets_;
      if (c == '>' && brackets_ == 0) {
        t.end = i + 1;
        return kOther;
      }
    }
    scan_ = xml_.size();
    return kMore;
  }

  // The '>' that ends the tag, skipping quoted attribute values; npos while the text held ends
  // first.
  size_t TagEnd(size_t from) {
    for (size_t i = from; i < xml_.size(); ++i) {
      const char c = xml_[i];
      if (quote_ != 0) {
        if (c == quote_) quote_ = 0;
      } else if (c == '"' || c == '\'') {
        quote_ = c;
      } else if (c == '>') {
        scan_ = i;
        return i;
      }
    }
    scan_ = xml_.size();
    return std::string::npos;
  }

  Status Start(const Token& t) {
    if (Depth() >= kMaxXmlDepth) {
      return Damaged("элементы вложены глубже " + std::to_string(kMaxXmlDepth) + " уровней",
                     base_ + pos_);
    }
    if (inner_ > 0) {
      // Inside an element taken or passed over: only the depth is counted.
      if (!t.selfClosing) ++inner_;
      return Status::Ok();
    }
    switch (visitor_.Meet(LocalOf(t.name))) {
      case XmlStep::kSkip:
        taking_ = false;
        break;
      case XmlStep::kTake:
        taking_ = true;
        break;
      case XmlStep::kEnter: {
        tag_.assign(xml_, pos_, t.end - pos_);
        if (!t.selfClosing) tag_.insert(tag_.size() - 1, 1, '/');
        const pugi::xml_parse_result r =
            doc_.load_buffer_inplace(tag_.data(), tag_.size(), kOptions);
        if (!r) return Damaged(r.description(), base_ + pos_ + static_cast<size_t>(r.offset));
        if (Status s = visitor_.Enter(doc_.first_child()); !s) return s;
        if (t.selfClosing) return visitor_.Leave(LocalOf(t.name), Done());
        open_.push_back({std::string(t.name), base_ + pos_});
        return Status::Ok();
      }
    }
    innerName_ = std::string(t.name);
    innerFrom_ = pos_;
    if (t.selfClosing) return Finish(t.end);
    inner_ = 1;
    return Status::Ok();
  }

  Status End(const Token& t) {
    if (inner_ > 0) {
      if (--inner_ == 0) return Finish(t.end);
      return Status::Ok();
    }
    if (open_.empty() || open_.back().name != t.name) {
      return Damaged("закрывающий тег " + std::string(t.name.substr(0, 40)) +
                         (open_.empty() ? " без открывающего" : " вместо " + open_.back().name),
                     base_ + pos_);
    }
    open_.pop_back();
    pos_ = t.end;  // the share passed counts the end tag
    return visitor_.Leave(LocalOf(t.name), Done());
  }

  // The element taken or passed over ends just before `end`.
  Status Finish(size_t end) {
    if (!taking_) return Status::Ok();
    const pugi::xml_parse_result r =
        doc_.load_buffer_inplace(xml_.data() + innerFrom_, end - innerFrom_, kOptions);
    if (!r) return Damaged(r.description(), base_ + innerFrom_ + static_cast<size_t>(r.offset));
    pos_ = end;
    return visitor_.Take(doc_.first_child(), Done());
  }

  // Drops what is no longer needed and adds the next piece.
  Status More() {
    const size_t keep = inner_ > 0 && taking_ ? innerFrom_ : pos_;
    if (xml_.size() - keep > kMaxXmlSlice) {
      return keep == pos_ ? Damaged("тег или комментарий длиннее " + MegabytesText(kMaxXmlSlice),
                                    base_ + pos_)
                          : Damaged("элемент " + innerName_.substr(0, 40) + " длиннее " +
                                        MegabytesText(kMaxXmlSlice),
                                    base_ + innerFrom_);
    }
    xml_.erase(0, keep);
    base_ += keep;
    pos_ -= keep;
    scan_ -= std::min(scan_, keep);
    innerFrom_ -= std::min(innerFrom_, keep);
    auto added = pieces_(xml_);
    if (!added) return added.status();
    if (*added == 0) atEnd_ = true;
    return Status::Ok();
  }

  // No more text: whatever is still open is damage.
  Status AtEnd() const {
    if (pos_ < xml_.size()) {
      const std::string_view rest = std::string_view(xml_).substr(pos_);
      return Damaged(rest.starts_with("<!--")        ? "незакрытый комментарий"
                     : rest.starts_with("<![CDATA[") ? "незакрытый раздел CDATA"
                     : rest.starts_with("<?")        ? "незакрытая инструкция"
                                                     : "незакрытый тег",
                     base_ + pos_);
    }
    if (inner_ > 0) return Damaged(innerName_.substr(0, 40) + " не закрыт", base_ + innerFrom_);
    if (!open_.empty())
      return Damaged(open_.back().name.substr(0, 40) + " не закрыт", open_.back().at);
    return Status::Ok();
  }

  const TextPieces& pieces_;
  size_t size_;
  std::string_view part_;
  XmlVisitor& visitor_;
  std::string xml_;
  size_t base_ = 0;   // where in the part xml_ begins
  size_t pos_ = 0;    // the next token in xml_
  size_t scan_ = 0;   // where the search for the end of the token at pos_ resumes
  char quote_ = 0;    // the quote open at scan_ in a tag
  int brackets_ = 0;  // the brackets open at scan_ in a declaration
  bool atEnd_ = false;
  std::vector<Frame> open_;  // the elements entered, outermost first
  // The element taken or passed over: its depth inside it (0 = none), name and start.
  int inner_ = 0;
  bool taking_ = false;
  std::string innerName_;
  size_t innerFrom_ = 0;
  std::string tag_;
  pugi::xml_document doc_;
};

// Enters everything until the list, takes each of its children, stops at its end.
class ChildrenOf : public XmlVisitor {
 public:
  ChildrenOf(std::string_view parent, const EachChild& each) : parent_(parent), each_(each) {}

  XmlStep Meet(std::string_view) override {
    return inside_ > 0 && depth_ == inside_ ? XmlStep::kTake : XmlStep::kEnter;
  }
  Status Enter(pugi::xml_node start) override {
    ++depth_;
    if (inside_ == 0 && LocalOf(start.name()) == parent_) inside_ = depth_;
    return Status::Ok();
  }
  Status Take(pugi::xml_node element, double done) override { return each_(element, done); }
  Status Leave(std::string_view, double) override {
    if (inside_ > 0 && depth_ == inside_) finished_ = true;
    --depth_;
    return Status::Ok();
  }
  bool Finished() const override { return finished_; }
  // The walk's outcome; a part without the list is refused.
  Status Checked(Status walked, std::string_view part) const {
    if (walked && inside_ == 0) return XmlDamaged(part, "нет элемента " + std::string(parent_), 0);
    return walked;
  }

 private:
  std::string_view parent_;
  const EachChild& each_;
  int depth_ = 0;   // of the element last entered and not left
  int inside_ = 0;  // the depth of the list once entered
  bool finished_ = false;
};

}  // namespace

Status XmlDamaged(std::string_view part, std::string_view why, size_t at) {
  return Status::Error("часть " + std::string(part) + " книги повреждена: " + std::string(why) +
                       " (байт " + std::to_string(at) + ")");
}

Status WalkXml(const TextPieces& pieces, size_t size, std::string_view part, XmlVisitor& visitor) {
  return Walk(pieces, size, part, visitor).Run();
}

Status ForEachChildElement(const TextPieces& pieces, size_t size, std::string_view parent,
                           std::string_view part, const EachChild& each) {
  ChildrenOf visitor(parent, each);
  return visitor.Checked(WalkXml(pieces, size, part, visitor), part);
}

Status WalkXml(const ZipPackage& pkg, const std::string& part, size_t cap, XmlVisitor& visitor) {
  auto reader = pkg.OpenPart(part, cap);
  if (!reader) return reader.status();
  const TextPieces pieces = [&](std::string& text) { return reader->Append(text, kPiece); };
  return WalkXml(pieces, reader->StatedSize(), part, visitor);
}

Status ForEachChildElement(const ZipPackage& pkg, const std::string& part, size_t cap,
                           std::string_view parent, const EachChild& each) {
  ChildrenOf visitor(parent, each);
  return visitor.Checked(WalkXml(pkg, part, cap, visitor), part);
}

}  // namespace vantrel
