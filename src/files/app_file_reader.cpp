// Reader of the application file. Every byte is treated as hostile: counts are checked against
// the capacities before anything is allocated, lists never reach past their arrays, a file that
// ends inside a section is an error, and the application is built detached, so that a failed
// read leaves nothing behind.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "files/app_file.h"
#include "files/app_file_keys.h"
#include "model/catalogue.h"
#include "model/codepage.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {

namespace {

using namespace appfile;

// A damaged file; the message names the line.
struct FileError {
  std::string message;
};

bool IsPlainAscii(std::string_view s) {
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F) return false;
  }
  return true;
}

// The lines of the file one at a time, split as the format says: the key is the text before the
// first "=", the value everything after it; a line of at most one character is empty.
class LineCursor {
 public:
  explicit LineCursor(std::string_view data) : data_(data) {}

  // False at the end of the data.
  bool Next() {
    if (pos_ >= data_.size()) return false;
    const char* begin = data_.data() + pos_;
    const size_t rest = data_.size() - pos_;
    const auto* nl = static_cast<const char*>(std::memchr(begin, '\n', rest));
    const size_t len = nl ? static_cast<size_t>(nl - begin) : rest;
    pos_ += nl ? len + 1 : len;
    ++number_;
    std::string_view line(begin, len);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() <= 1) {
      key_ = value_ = {};
      return true;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      key_ = line;
      value_ = {};
    } else {
      key_ = line.substr(0, eq);
      value_ = line.substr(eq + 1);
    }
    return true;
  }

  std::string_view key() const { return key_; }
  std::string_view value() const { return value_; }
  bool IsHeader() const { return key_ == "*"; }
  // 1-based number of the line last read; 1 before the first, so that messages name a line.
  int number() const { return std::max(number_, 1); }

 private:
  std::string_view data_;
  size_t pos_ = 0;
  int number_ = 0;
  std::string_view key_, value_;
};

// A section name from the file, made safe to show.
std::string Shown(std::string_view raw) {
  return "\"" + ModelText(Cp1251ToUtf8(raw), 30) + "\"";
}

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Range of the elements of an integer list; reals pass as they are.
template <class E>
E ListElement(double x) {
  if constexpr (std::is_same_v<E, double>) {
    return x;
  } else {
    constexpr double lo = static_cast<double>(std::numeric_limits<E>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<E>::max());
    const double r = std::nearbyint(x);  // to nearest, ties to even
    if (!(r >= lo && r <= hi)) {
      throw ConversionError("Элемент списка " + FormatRealExact(x) +
                            " вне допустимого диапазона (" + FormatRealExact(lo) + ".." +
                            FormatRealExact(hi) + ")");
    }
    return static_cast<E>(r);
  }
}

// The writer's texts for the non-finite values are read back as what they stand for, so that
// no real changes over a save and a load.
double ReadReal(std::string_view v) {
  if (v == "NAN") return std::numeric_limits<double>::quiet_NaN();
  if (v == "INF") return std::numeric_limits<double>::infinity();
  if (v == "-INF") return -std::numeric_limits<double>::infinity();
  return ParseReal(v);
}

struct ProcCounts {
  int VSN = 0, ServerN = 0, LinkN = 0, EFN = 0, TunN = 0, PVN = 0, WDNum = 0;

  std::pair<int*, int> Slot(Special s) {
    switch (s) {
      case Special::VSN:
        return {&VSN, kMaxSets};
      case Special::ServerN:
        return {&ServerN, kMaxServers};
      case Special::LinkN:
        return {&LinkN, kMaxLinks};
      case Special::EFN:
        return {&EFN, kMaxEFs};
      case Special::TunN:
        return {&TunN, kMaxTuns};
      case Special::PVN:
        return {&PVN, kMaxVars};
      case Special::WDNum:
        return {&WDNum, kMaxWDLinks};
      default:
        return {nullptr, 0};
    }
  }
};

class AppReader {
 public:
  explicit AppReader(std::string_view data) : cur_(data) {}

  int line() const { return cur_.number(); }

  std::unique_ptr<TApp> Read() {
    bool found = false;
    while (!found && cur_.Next()) found = cur_.IsHeader();
    if (!found) Fail(line(), "раздел app не найден: это не файл приложения");
    if (cur_.value() != "app") {
      Fail(line(), "файл приложения должен начинаться с раздела app, а не " + Shown(cur_.value()));
    }
    auto app = std::make_unique<TApp>();
    int procN = 0;
    ReadFields("app", *app, AppFields(), [&](Special, std::string_view key, std::string_view v) {
      procN = ReadCount(v, kMaxProcs, key);
    });
    for (int i = 1; i <= procN; ++i) ReadProcessor(*app, i);
    return app;
  }

 private:
  [[noreturn]] static void Fail(int line, const std::string& message) {
    throw FileError{"строка " + std::to_string(line) + ": " + message};
  }

  bool AtHeader(std::string_view name) const { return header_ == name; }

  // The value as UTF-8: file bytes are Windows-1251, but the ASCII of numbers and most texts is
  // the same in both, so only other texts are converted.
  std::string_view Utf8(std::string_view raw) {
    if (IsPlainAscii(raw)) return raw;
    scratch_ = Cp1251ToUtf8(raw);
    return scratch_;
  }

  int ReadCount(std::string_view value, int capacity, std::string_view key) {
    const int n = ParseInt(value);
    if (n < 0 || n > capacity) {
      Fail(line(), "недопустимое значение " + std::string(key) + "=" + std::to_string(n) +
                       " (допустимо от 0 до " + std::to_string(capacity) + ")");
    }
    return n;
  }

  // Reads the lines of the section whose header the cursor stands on, up to the next header,
  // which becomes the current one. The file must not end inside a section: the last one is
  // followed by "*=end".
  template <class F>
  void ReadSection(std::string_view name, F&& onLine) {
    while (cur_.Next()) {
      if (cur_.IsHeader()) {
        header_ = cur_.value();
        headerLine_ = cur_.number();
        return;
      }
      onLine(cur_.key(), cur_.value());
    }
    Fail(line(), "файл обрывается внутри раздела " + std::string(name));
  }

  // A line that belongs to a block of the current section (matrix rows, transfer functions).
  void NextBlockLine(std::string_view name) {
    if (!cur_.Next()) Fail(line(), "файл обрывается внутри раздела " + std::string(name));
    if (cur_.IsHeader()) {
      Fail(line(), "раздел " + std::string(name) +
                       " оборван: вместо строки матрицы начинается раздел " + Shown(cur_.value()));
    }
  }

  template <class R>
  void Apply(const FieldDef<R>& f, R& rec, std::string_view value) {
    std::visit(
        Overloaded{
            [&](int R::*m) { rec.*m = ParseInt(value); },
            [&](uint8_t R::*m) { rec.*m = static_cast<uint8_t>(ParseInt(value, 0, 255)); },
            [&](double R::*m) { rec.*m = ReadReal(value); },
            [&](bool R::*m) { rec.*m = ParseBool(Utf8(value)); },
            [&](const TextRef<R>& t) { rec.*(t.field) = ModelText(Utf8(value), t.capacity); },
            [&](const FormulaRef<R>& t) {
              (rec.*(t.field)).Source = ModelText(Utf8(value), kLongText);
            },
            [&](const CountRef<R>& c) { rec.*(c.field) = ReadCount(value, c.capacity, f.key); },
            [&](const auto& list) -> void {  // the three kinds of ListRef
              if constexpr (kHasLists<R>) {
                using E = std::decay_t<decltype((rec.*(list.field))[0])>;
                int n = kMaxMembers;
                if (list.gated) {
                  n = rec.*(list.count);  // already checked against the capacity
                  if (n <= 0) return;
                }
                const std::vector<double> values = ParseRealList(value, n);
                auto& dest = rec.*(list.field);
                for (size_t k = 0; k < values.size(); ++k) {
                  dest[k + 1] = ListElement<E>(values[k]);
                }
              }
            },
            [&](Special) {},
        },
        f.ref);
  }

  // A section of one record: known keys are applied, unknown ones ignored, a repeated key
  // overwrites. `special(s, key, value)` takes the keys that are no field of the record.
  template <class R, class SpecialFn>
  void ReadFields(std::string_view name, R& rec, Fields<R> fields, SpecialFn&& special) {
    size_t next = 0;
    ReadSection(name, [&](std::string_view key, std::string_view value) {
      const FieldDef<R>* f = FindField(fields, key, next);
      if (!f || !f->readBack) return;
      if (const Special* s = std::get_if<Special>(&f->ref)) {
        special(*s, f->key, value);
      } else {
        Apply(*f, rec, value);
      }
    });
  }
  template <class R>
  void ReadFields(std::string_view name, R& rec, Fields<R> fields) {
    ReadFields(name, rec, fields, [](Special, std::string_view, std::string_view) {});
  }

  // `count` sections named `name` in a row. Only the first header is checked, as the format
  // says; running into the end of the file before the count is met is an error.
  template <class Body>
  void ReadRepeated(std::string_view name, int count, Body&& body) {
    if (count == 0) return;
    if (!AtHeader(name)) {
      Fail(headerLine_, "ожидается раздел " + std::string(name) + " (" + std::to_string(count) +
                            " шт.), а начинается раздел " + Shown(header_));
    }
    for (int j = 1; j <= count; ++j) {
      if (AtHeader("end")) {
        Fail(headerLine_, "файл кончается, а прочитано разделов " + std::string(name) + " " +
                              std::to_string(j - 1) + " из " + std::to_string(count));
      }
      body();
    }
  }

  template <class T>
  T& Allocated(T* rec) {
    // The counts were checked against the capacities, so the tables have room.
    if (!rec) Fail(line(), "таблица переполнена");
    return *rec;
  }

  void ReadProcessor(TApp& app, int i) {
    if (!AtHeader("proc")) {
      Fail(headerLine_, "ожидается раздел proc процессора " + std::to_string(i) +
                            ", а начинается раздел " + Shown(header_));
    }
    TProcessor& proc = Allocated(ProcAlloc(app, i));
    ProcCounts n;
    size_t next = 0;
    size_t nextXls = 0;
    ReadSection("proc", [&](std::string_view key, std::string_view value) {
      if (const FieldDef<TProcessor>* f = FindField(ProcFields(), key, next)) {
        if (!f->readBack) return;
        if (const Special* s = std::get_if<Special>(&f->ref)) {
          auto [slot, capacity] = n.Slot(*s);
          if (slot) *slot = ReadCount(value, capacity, f->key);
        } else {
          Apply(*f, proc, value);
        }
      } else if (const FieldDef<XlsDescriptor>* x = FindField(XlsFields(), key, nextXls)) {
        Apply(*x, proc.xls, value);
      }
    });
    if (proc.ControlMode > 1) proc.ControlMode = 1;

    ReadRepeated("varset", n.VSN,
                 [&] { ReadFields("varset", Allocated(VSAlloc(proc)), VarSetFields()); });
    ReadRepeated("server", n.ServerN,
                 [&] { ReadFields("server", Allocated(proc.Servers.Append()), ServerFields()); });
    ReadRepeated("link", n.LinkN,
                 [&] { ReadFields("link", Allocated(proc.Links.Append()), LinkFields()); });
    ReadRepeated("wdlink", n.WDNum,
                 [&] { ReadFields("wdlink", Allocated(WDAlloc(proc)), WDLinkFields()); });
    ReadRepeated("ef", n.EFN, [&] { ReadFields("ef", Allocated(EFAlloc(proc)), EFFields()); });
    ReadRepeated("tun", n.TunN, [&] { ReadTun(Allocated(TunAlloc(proc))); });
    ReadRepeated("pv", n.PVN, [&] { ReadPV(proc); });
    if (AtHeader("trends")) ReadSection("trends", [](std::string_view, std::string_view) {});

    // A loaded processor never starts exchanging with a plant by itself, and its workbook has
    // to be opened again before its table can be used.
    proc.OPCmode = false;
    proc.xls.loaded = false;
    if (!app.SimMode) proc.InitInnoToZero = true;
  }

  void ReadPV(TProcessor& proc) {
    auto pv = std::make_unique<TPV>();
    InitVariable(*pv);
    ReadSection("pv", [&](std::string_view key, std::string_view value) {
      if (IsPlainAscii(value)) {
        SetAttrText(*pv, key, value);
      } else {
        SetAttrText(*pv, key, ModelText(Cp1251ToUtf8(value), kLongText));
      }
    });
    Allocated(proc.PVs.Append(std::move(pv)));
  }

  // One transfer-function block, up to its closing "**" line.
  void ReadBlock(Fields<TTF> fields, TTF& tf) {
    size_t next = 0;
    for (;;) {
      NextBlockLine("tun");
      if (cur_.key() == "**") return;
      if (const FieldDef<TTF>* f = FindField(fields, cur_.key(), next)) {
        Apply(*f, tf, cur_.value());
      }
    }
  }

  // The row lines of a Ctrl or Kmodel block: `value` says how many follow. Rows beyond the used
  // area and elements beyond its columns are read and dropped.
  template <class SetRow>
  void ReadRows(std::string_view value, std::string_view key, int hvn, int vvn, SetRow&& set) {
    const int rows = ReadCount(value, kMaxTunSide, key);
    for (int r = 1; r <= rows; ++r) {
      NextBlockLine("tun");
      if (r > hvn) continue;
      const std::vector<double> values = ParseRealList(cur_.value(), vvn);
      for (size_t c = 0; c < values.size(); ++c) set(r, static_cast<int>(c) + 1, values[c]);
    }
  }

  void ReadTun(TTun& tun) {
    int hvn = 0;
    int vvn = 0;
    auto area = [&] {
      if (tun.HVN() != hvn || tun.VVN() != vvn) tun.Resize(hvn, vvn);
    };
    size_t next = 0;
    ReadSection("tun", [&](std::string_view key, std::string_view value) {
      if (const FieldDef<TTun>* f = FindField(TunFields(), key, next)) {
        if (const Special* s = std::get_if<Special>(&f->ref)) {
          (*s == Special::HVN ? hvn : vvn) = ReadCount(value, kMaxTunSide, f->key);
        } else {
          Apply(*f, tun, value);
        }
        return;
      }
      // The matrix part counts only once both sides are known and not empty.
      if (hvn <= 0 || vvn <= 0) return;
      if (EqualsNoCase(key, "Ctrl")) {
        area();
        ReadRows(value, "Ctrl", hvn, vvn,
                 [&](int i, int j, double x) { tun.Ctrl(i, j) = ListElement<uint8_t>(x); });
      } else if (EqualsNoCase(key, "Kmodel")) {
        area();
        ReadRows(value, "Kmodel", hvn, vvn, [&](int i, int j, double x) { tun.Kmodel(i, j) = x; });
      } else if (EqualsNoCase(key, "MVTF")) {
        area();
        for (int k = 1; k <= hvn; ++k) ReadBlock(MVTFFields(), tun.MVTF[k - 1]);
      } else if (EqualsNoCase(key, "TF")) {
        area();
        for (int i = 1; i <= hvn; ++i) {
          for (int j = 1; j <= vvn; ++j) ReadBlock(TFFields(), tun.TF(i, j));
        }
      } else {
        for (const TunListDef& def : TunLists()) {
          if (!EqualsNoCase(key, def.key)) continue;
          const std::vector<double> values = ParseRealList(value, kMaxTunSide);
          std::visit(
              [&](auto field) {
                auto& dest = tun.*field;
                using E = std::decay_t<decltype(dest[0])>;
                for (size_t k = 0; k < values.size(); ++k) {
                  dest[k + 1] = ListElement<E>(values[k]);
                }
              },
              def.field);
          break;
        }
      }
    });
    area();
  }

  LineCursor cur_;
  std::string_view header_;  // name of the section header the cursor last passed
  int headerLine_ = 1;
  std::string scratch_;
};

std::string SystemText(int err) {
  return std::system_category().message(err);
}

}  // namespace

Result<std::unique_ptr<TApp>> AppFileParse(std::string_view cp1251Bytes) {
  AppReader reader(cp1251Bytes);
  try {
    return reader.Read();
  } catch (const FileError& e) {
    return Status::Error(e.message);
  } catch (const ConversionError& e) {
    return Status::Error("строка " + std::to_string(reader.line()) + ": " + e.what());
  } catch (const std::exception& e) {
    // Nothing above should throw anything else; if it does, the read still fails cleanly.
    return Status::Error("строка " + std::to_string(reader.line()) + ": " + e.what());
  }
}

Result<std::unique_ptr<TApp>> AppFileRead(const std::filesystem::path& path) {
  const std::string name = "\"" + path.string() + "\"";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Status::Error("Не удалось открыть файл " + name + ": " + SystemText(errno));
  std::string bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return Status::Error("Ошибка чтения файла " + name + ": " + SystemText(err));
    }
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  auto app = AppFileParse(bytes);
  if (!app) return Status::Error("Ошибка в файле " + name + ", " + app.message());
  return app;
}

Status AppFileLoad(Workspace& ws, const std::filesystem::path& path) {
  if (ws.Apps.Full()) return Status::Error(std::string(kTooManyAppsMessage));
  auto read = AppFileRead(path);
  if (!read) return read.status();
  std::unique_ptr<TApp> app = std::move(*read);
  app->FileName = path.string();
  app->InitRequired = true;
  app->Serial = ++ws.AppSerialN;
  ws.Apps.Append(std::move(app));
  ws.CurApp = ws.AppN();
  ws.CurProc = 1;
  ws.CurItem = 1;
  return Status::Ok();
}

}  // namespace vantrel
