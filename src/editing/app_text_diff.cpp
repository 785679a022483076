#include "editing/app_text_diff.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "model/codepage.h"

namespace vantrel {

namespace {

// The kinds of records in the file, in the order their sections follow one another. A relation
// matrix is cut further: its head (with the first row's corrector), one part per further row
// of correctors and one per relation.
enum class Part : uint8_t { App, Proc, Set, Server, Link, WDLink, EF, Tun, TF, PV, Other };
constexpr size_t kPartKinds = static_cast<size_t>(Part::Other) + 1;

struct TextPart {
  Part kind = Part::App;
  bool head = true;  // starts a record ("*=" line)
  int proc = 0;      // 1-based processor, 0 outside one
  int record = 0;    // 1-based among the processor's records of its kind
  int cell = 0;      // of a relation: 1-based, row by row
  size_t begin = 0;
  size_t end = 0;

  bool SamePlace(const TextPart& o) const {
    return kind == o.kind && head == o.head && proc == o.proc && record == o.record &&
           cell == o.cell;
  }
  bool SameRecord(const TextPart& o) const {
    const auto owner = [](Part k) { return k == Part::TF ? Part::Tun : k; };
    return owner(kind) == owner(o.kind) && proc == o.proc && record == o.record;
  }
  std::string_view In(std::string_view text) const { return text.substr(begin, end - begin); }
};

Part KindOfSection(std::string_view name) {
  static constexpr std::pair<std::string_view, Part> kSections[] = {
      {"app", Part::App},       {"proc", Part::Proc}, {"varset", Part::Set},
      {"server", Part::Server}, {"link", Part::Link}, {"wdlink", Part::WDLink},
      {"ef", Part::EF},         {"tun", Part::Tun},   {"pv", Part::PV},
  };
  for (const auto& [key, kind] : kSections) {
    if (name == key) return kind;
  }
  return Part::Other;
}

std::string_view LineBody(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// The file's parts in order; they cover every byte. Section heads are "*=name" lines; the
// records of a matrix end with "**=end MVTF" and "**=end TF" lines. Texts never hold a line
// break, so no value can start such a line.
std::vector<TextPart> Split(std::string_view text) {
  std::vector<TextPart> parts;
  TextPart cur;
  std::array<int, kPartKinds> counts{};
  int proc = 0;
  int cell = 0;
  bool seenHead = false;
  size_t pos = 0;
  const auto close = [&](size_t at) {
    cur.end = at;
    parts.push_back(cur);
    cur.begin = at;
  };
  while (pos < text.size()) {
    const size_t newline = text.find('\n', pos);
    const size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
    const std::string_view line = LineBody(text.substr(pos, next - pos));
    if (line.starts_with("*=")) {
      if (seenHead) close(pos);
      seenHead = true;
      cur.kind = KindOfSection(line.substr(2));
      cur.head = true;
      cur.cell = 0;
      cur.record = 0;
      cur.proc = proc;
      if (cur.kind == Part::Proc) {
        cur.proc = ++proc;
        cur.record = proc;
        counts.fill(0);
      } else if (cur.kind == Part::App || cur.kind == Part::Other) {
        cur.proc = 0;
      } else {
        cur.record = ++counts[static_cast<size_t>(cur.kind)];
        if (cur.kind == Part::Tun) cell = 0;
      }
    } else if (line.starts_with("**=")) {
      if (!cur.head && line == "**=end TF") {
        cur.kind = Part::TF;
        cur.cell = ++cell;
      }
      close(next);
      cur.kind = Part::Tun;
      cur.head = false;
      cur.cell = 0;
    }
    pos = next;
  }
  if (cur.begin < text.size() || parts.empty()) close(text.size());
  return parts;
}

// The value of `key` in a part (the first line "key=..."), as UTF-8.
std::string Field(std::string_view part, std::string_view key) {
  size_t pos = 0;
  while (pos < part.size()) {
    const size_t newline = part.find('\n', pos);
    const size_t next = newline == std::string_view::npos ? part.size() : newline + 1;
    const std::string_view line = LineBody(part.substr(pos, next - pos));
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
      return Cp1251ToUtf8(line.substr(key.size() + 1));
    }
    pos = next;
  }
  return {};
}

// One state's parts with its bytes.
struct State {
  std::string_view text;
  std::vector<TextPart> parts;

  const TextPart* Head(Part kind, int proc, int record) const {
    for (const TextPart& p : parts) {
      if (p.head && p.kind == kind && p.proc == proc && p.record == record) return &p;
    }
    return nullptr;
  }
  std::vector<const TextPart*> Heads(Part kind, int proc) const {
    std::vector<const TextPart*> heads;
    for (const TextPart& p : parts) {
      // Processors are counted in the whole application.
      if (p.head && p.kind == kind && (p.proc == proc || kind == Part::Proc)) heads.push_back(&p);
    }
    return heads;
  }
  // The name a record goes by: links and watchdogs by their variable, sources by their name.
  std::string NameOf(const TextPart& p) const {
    const std::string_view body = p.In(text);
    std::string name;
    switch (p.kind) {
      case Part::Server:
        name = Field(body, "alias");
        if (name.empty()) name = Field(body, "name");
        break;
      case Part::Link:
      case Part::WDLink: {
        const std::string id = Field(body, "VarID");
        int pos = 0;
        for (char c : id) pos = c >= '0' && c <= '9' && pos < 1000 ? pos * 10 + (c - '0') : pos;
        if (const TextPart* pv = Head(Part::PV, p.proc, pos)) name = Field(pv->In(text), "name");
        if (name.empty()) name = Field(body, "Tag");
        break;
      }
      default:
        name = Field(body, "name");
        break;
    }
    return name;
  }
};

// The genitive of a record's kind, as in "удаление переменной TI301".
std::string_view KindWords(Part kind) {
  switch (kind) {
    case Part::Proc:
      return "процессора";
    case Part::Set:
      return "набора";
    case Part::Server:
      return "источника";
    case Part::Link:
      return "ОРС-связи";
    case Part::WDLink:
      return "сторожа";
    case Part::EF:
      return "косвенного измерения";
    case Part::Tun:
    case Part::TF:
      return "конфигурации";
    case Part::PV:
      return "переменной";
    default:
      return "приложения";
  }
}

std::string Named(std::string_view what, Part kind, const std::string& name) {
  std::string text(what);
  text += ' ';
  text += KindWords(kind);
  if (!name.empty()) text += ' ' + name;
  return text;
}

// A record added or removed: the first place where the records' names part, or the last one.
std::optional<std::string> Structure(const State& before, const State& after, Part kind, int proc) {
  const auto old = before.Heads(kind, proc);
  const auto now = after.Heads(kind, proc);
  if (old.size() == now.size()) return std::nullopt;
  const bool added = now.size() > old.size();
  const State& longer = added ? after : before;
  const auto& more = added ? now : old;
  const auto& fewer = added ? old : now;
  const State& shorter = added ? before : after;
  size_t at = fewer.size();
  for (size_t i = 0; i < fewer.size(); ++i) {
    if (longer.NameOf(*more[i]) != shorter.NameOf(*fewer[i])) {
      at = i;
      break;
    }
  }
  return Named(added ? "добавление" : "удаление", kind, longer.NameOf(*more[at]));
}

// The names of relation `cell` of matrix `tun` of processor `proc`: "связи FIC101 → TI301".
std::string RelationName(const TApp& app, int proc, int tun, int cell) {
  const TProcessor* p = app.Procs.Find(proc);
  const TTun* t = p ? p->Tuns.Find(tun) : nullptr;
  if (!t || t->VVN() <= 0) return "изменение связи";
  const int row = (cell - 1) / t->VVN() + 1;
  const int column = (cell - 1) % t->VVN() + 1;
  const auto name = [&](int id) {
    const TPV* pv = p->PVs.Find(id);
    return pv ? pv->name : std::string("?");
  };
  if (row > kMaxTunSide || column > kMaxTunSide) return "изменение связи";
  return "изменение связи " + name(t->HVID[row]) + " → " + name(t->VVID[column]);
}

// What the parts `changed` of the new state have in common: one relation, one record, one
// processor or the application.
std::string ChangeName(const State& after, const std::vector<size_t>& changed, const TApp& app) {
  const std::string appName = app.name;
  if (changed.empty()) return Named("изменение", Part::App, appName);
  const TextPart& first = after.parts[changed.front()];
  const bool oneRecord = std::all_of(changed.begin(), changed.end(),
                                     [&](size_t i) { return after.parts[i].SameRecord(first); });
  if (oneRecord && first.kind != Part::App && first.kind != Part::Other) {
    const TextPart* relation = nullptr;
    int relations = 0;
    for (size_t i : changed) {
      if (after.parts[i].kind == Part::TF) {
        relation = &after.parts[i];
        ++relations;
      }
    }
    if (relations == 1) return RelationName(app, relation->proc, relation->record, relation->cell);
    const Part kind = first.kind == Part::TF ? Part::Tun : first.kind;
    const TextPart* head = after.Head(kind, first.proc, first.record);
    return Named("изменение", kind, head ? after.NameOf(*head) : std::string());
  }
  const bool oneProc = std::all_of(changed.begin(), changed.end(), [&](size_t i) {
    return after.parts[i].proc == first.proc && first.proc > 0;
  });
  if (oneProc) {
    const TextPart* head = after.Head(Part::Proc, first.proc, first.proc);
    return Named("изменение", Part::Proc, head ? after.NameOf(*head) : std::string());
  }
  return Named("изменение", Part::App, appName);
}

size_t CommonPrefix(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  return static_cast<size_t>(
      std::mismatch(a.begin(), a.begin() + static_cast<ptrdiff_t>(n), b.begin()).first - a.begin());
}

size_t CommonSuffix(std::string_view a, std::string_view b, size_t limit) {
  size_t n = 0;
  while (n < limit && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
  return n;
}

// The bytes that differ between `a` (at `at` of the old state) and `b`, without their common
// beginning and end.
TextHunk Trimmed(std::string_view a, std::string_view b, size_t at) {
  const size_t prefix = CommonPrefix(a, b);
  const size_t suffix = CommonSuffix(a, b, std::min(a.size(), b.size()) - prefix);
  return {at + prefix, std::string(a.substr(prefix, a.size() - prefix - suffix)),
          std::string(b.substr(prefix, b.size() - prefix - suffix))};
}

// The index of the part holding byte `at`.
size_t PartAt(const std::vector<TextPart>& parts, size_t at) {
  const auto it = std::upper_bound(parts.begin(), parts.end(), at,
                                   [](size_t pos, const TextPart& p) { return pos < p.end; });
  return it == parts.end() ? parts.size() - 1 : static_cast<size_t>(it - parts.begin());
}

}  // namespace

size_t TextChange::Bytes() const {
  size_t bytes = sizeof(TextChange) + name.size();
  for (const TextHunk& h : hunks) bytes += sizeof(TextHunk) + h.before.size() + h.after.size();
  return bytes;
}

std::optional<TextChange> CompareAppBytes(std::string_view before, std::string_view after,
                                          const TApp& app) {
  if (before == after) return std::nullopt;
  const State old{before, Split(before)};
  const State now{after, Split(after)};
  TextChange change;

  // Records added or removed: the processors first, then within each processor the records
  // whose removal may take others with it.
  std::optional<std::string> structure = Structure(old, now, Part::Proc, 0);
  for (int proc = 1; !structure && proc <= app.ProcN(); ++proc) {
    for (Part kind :
         {Part::PV, Part::Tun, Part::EF, Part::Set, Part::Server, Part::Link, Part::WDLink}) {
      structure = Structure(old, now, kind, proc);
      if (structure) break;
    }
  }

  const bool aligned =
      old.parts.size() == now.parts.size() &&
      std::equal(old.parts.begin(), old.parts.end(), now.parts.begin(),
                 [](const TextPart& a, const TextPart& b) { return a.SamePlace(b); });
  std::vector<size_t> changed;
  if (aligned) {
    for (size_t i = 0; i < now.parts.size(); ++i) {
      const std::string_view a = old.parts[i].In(before);
      const std::string_view b = now.parts[i].In(after);
      if (a == b) continue;
      changed.push_back(i);
      change.hunks.push_back(Trimmed(a, b, old.parts[i].begin));
    }
  } else {
    change.hunks.push_back(Trimmed(before, after, 0));
    const TextHunk& h = change.hunks.back();
    changed.push_back(PartAt(now.parts, h.at));
    changed.push_back(PartAt(now.parts, h.at + (h.after.empty() ? 0 : h.after.size() - 1)));
  }

  if (structure) {
    change.name = *std::move(structure);
  } else if (Field(old.parts.front().In(before), "CurTime") !=
             Field(now.parts.front().In(after), "CurTime")) {
    change.name = Named("расчёт", Part::App, app.name);  // only a run moves the model's time
  } else {
    change.name = ChangeName(now, changed, app);
  }
  return change;
}

std::string AppSectionField(std::string_view bytes, std::string_view key) {
  const size_t procs = bytes.find("\n*=proc");
  return Field(bytes.substr(0, procs), key);
}

std::optional<std::string> ApplyForward(std::string_view before, const TextChange& change) {
  std::string out;
  out.reserve(before.size());
  size_t pos = 0;
  for (const TextHunk& h : change.hunks) {
    if (h.at < pos || h.at > before.size() || before.substr(h.at, h.before.size()) != h.before) {
      return std::nullopt;
    }
    out.append(before.substr(pos, h.at - pos));
    out += h.after;
    pos = h.at + h.before.size();
  }
  out.append(before.substr(pos));
  return out;
}

std::optional<std::string> ApplyBack(std::string_view after, const TextChange& change) {
  std::string out;
  out.reserve(after.size());
  size_t pos = 0;
  ptrdiff_t shift = 0;  // how far the new bytes have moved by the hunks before
  for (const TextHunk& h : change.hunks) {
    const size_t at = static_cast<size_t>(static_cast<ptrdiff_t>(h.at) + shift);
    if (at < pos || at > after.size() || after.substr(at, h.after.size()) != h.after) {
      return std::nullopt;
    }
    out.append(after.substr(pos, at - pos));
    out += h.before;
    pos = at + h.after.size();
    shift += static_cast<ptrdiff_t>(h.after.size()) - static_cast<ptrdiff_t>(h.before.size());
  }
  out.append(after.substr(pos));
  return out;
}

}  // namespace vantrel
