// Writer of the application file.

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <type_traits>

#include "files/app_file.h"
#include "files/app_file_keys.h"
#include "files/atomic_file.h"
#include "model/catalogue.h"
#include "model/codepage.h"
#include "model/text.h"

namespace vantrel {

namespace {

using namespace appfile;

// Appends the lines of the file to one string, without a temporary per value where it can.
// Everything but the texts is ASCII, so the file's code page matters only in Text: the file is
// built directly in Windows-1251 for saving, or in UTF-8 for AppFileText.
class FileText {
 public:
  FileText(std::string& out, bool cp1251) : out_(out), cp1251_(cp1251) {}

  void Header(std::string_view name) {
    out_ += "\r\n*=";
    out_ += name;
    out_ += "\r\n";
  }
  void Key(std::string_view key) {
    out_ += key;
    out_ += '=';
  }
  void End() { out_ += "\r\n"; }

  void Int(long long v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
  }
  void Real(double v) { out_ += FormatRealExact(v); }
  void Bool(bool v) { out_ += v ? "true" : "false"; }

  // Texts enter the model through ModelText and so hold no line breaks; one that was set some
  // other way must still not split its line and forge keys or sections.
  void Text(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
      size_t j = i;
      while (j < s.size() && IsPrintableAscii(s[j])) ++j;
      out_.append(s, i, j - i);
      if (j == s.size()) return;
      if (static_cast<unsigned char>(s[j]) < 0x80) {  // a control character
        out_ += ' ';
        i = j + 1;
        continue;
      }
      i = j;
      while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x80) ++j;
      const std::string_view other = s.substr(i, j - i);
      if (cp1251_) {
        out_ += Utf8ToCp1251(other);
      } else {
        out_.append(other);
      }
      i = j;
    }
  }

  void Line(std::string_view key, long long v) {
    Key(key);
    Int(v);
    End();
  }

  template <class E>
  void ListElement(E v) {
    if constexpr (std::is_same_v<E, double>) {
      Real(v);
    } else {
      Int(v);
    }
    out_ += ' ';
  }

 private:
  static bool IsPrintableAscii(char c) { return c >= 0x20 && c < 0x7F; }

  std::string& out_;
  bool cp1251_;
};

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Writes the fields of one record in table order; `special(key, Special)` writes the rest.
template <class R, class SpecialFn>
void WriteFields(FileText& out, const R& rec, Fields<R> fields, SpecialFn&& special) {
  for (const FieldDef<R>& f : fields) {
    std::visit(Overloaded{
                   [&](int R::*m) { out.Line(f.key, rec.*m); },
                   [&](uint8_t R::*m) { out.Line(f.key, rec.*m); },
                   [&](double R::*m) {
                     out.Key(f.key);
                     out.Real(rec.*m);
                     out.End();
                   },
                   [&](bool R::*m) {
                     out.Key(f.key);
                     out.Bool(rec.*m);
                     out.End();
                   },
                   [&](const TextRef<R>& t) {
                     out.Key(f.key);
                     out.Text(rec.*(t.field));
                     out.End();
                   },
                   [&](const FormulaRef<R>& t) {
                     out.Key(f.key);
                     out.Text((rec.*(t.field)).Source);
                     out.End();
                   },
                   [&](const CountRef<R>& c) { out.Line(f.key, rec.*(c.field)); },
                   [&](const auto& list) -> void {  // the three kinds of ListRef
                     if constexpr (kHasLists<R>) {
                       // The length field may hold anything if it was not set by the editing
                       // commands; never read past the list.
                       const int n = std::clamp(rec.*(list.count), 0, kMaxMembers);
                       if (list.gated && n == 0) return;
                       out.Key(f.key);
                       const auto& values = rec.*(list.field);
                       for (int i = 1; i <= n; ++i) out.ListElement(values[i]);
                       out.End();
                     }
                   },
                   [&](Special s) { special(f.key, s); },
               },
               f.ref);
  }
}

template <class R>
void WriteFields(FileText& out, const R& rec, Fields<R> fields) {
  WriteFields(out, rec, fields, [](std::string_view, Special) {});
}

void WriteTransferFunction(FileText& out, const TTF& tf, Fields<TTF> fields,
                           std::string_view closing) {
  WriteFields(out, tf, fields);
  out.Key("**");
  out.Text(closing);
  out.End();
}

void WriteTun(FileText& out, const TTun& tun) {
  const int hvn = tun.HVN();
  const int vvn = tun.VVN();
  WriteFields(out, tun, TunFields(), [&](std::string_view key, Special s) {
    out.Line(key, s == Special::HVN ? hvn : vvn);
  });
  if (hvn <= 0 || vvn <= 0) return;

  out.Line("Ctrl", hvn);
  for (int i = 1; i <= hvn; ++i) {
    out.Int(i);
    out.Key("");
    for (int j = 1; j <= vvn; ++j) out.ListElement(static_cast<int>(tun.Ctrl(i, j)));
    out.End();
  }
  out.Line("Kmodel", hvn);
  for (int i = 1; i <= hvn; ++i) {
    out.Int(i);
    out.Key("");
    for (int j = 1; j <= vvn; ++j) out.ListElement(tun.Kmodel(i, j));
    out.End();
  }
  for (const TunListDef& def : TunLists()) {
    const int n = def.side == Side::Rows      ? hvn
                  : def.side == Side::Columns ? vvn
                                              : std::max(hvn, vvn);
    out.Key(def.key);
    std::visit(
        [&](auto field) {
          for (int i = 1; i <= n; ++i) out.ListElement((tun.*field)[i]);
        },
        def.field);
    out.End();
  }

  out.Line("MVTF", hvn);
  const TTF unit = UnitTransferFunction();
  for (int i = 1; i <= hvn; ++i) {
    const TTF& tf = static_cast<size_t>(i) <= tun.MVTF.size() ? tun.MVTF[i - 1] : unit;
    WriteTransferFunction(out, tf, MVTFFields(), "end MVTF");
  }
  out.Line("TF", hvn);
  for (int i = 1; i <= hvn; ++i) {
    for (int j = 1; j <= vvn; ++j) WriteTransferFunction(out, tun.TF(i, j), TFFields(), "end TF");
  }
}

void WritePV(FileText& out, const TPV& pv) {
  for (const TAttrDef& row : AttrCatalogue()) {
    out.Key(row.Name);
    out.Text(GetAttrTextExact(pv, row.Name));
    out.End();
  }
}

void WriteProcessor(FileText& out, const TProcessor& proc) {
  out.Header("proc");
  WriteFields(out, proc, ProcFields(), [&](std::string_view key, Special s) {
    int n = 0;
    switch (s) {
      case Special::VSN:
        n = proc.VSN();
        break;
      case Special::ServerN:
        n = proc.ServerN();
        break;
      case Special::LinkN:
        n = proc.LinkN();
        break;
      case Special::EFN:
        n = proc.EFN();
        break;
      case Special::TunN:
        n = proc.TunN();
        break;
      case Special::PVN:
        n = proc.PVN();
        break;
      case Special::WDNum:
        n = proc.WDNum();
        break;
      default:
        break;
    }
    out.Line(key, n);
  });
  // Written whenever a workbook is named, loaded or not, so that opening and saving an
  // application keeps its workbook and column bindings.
  if (!proc.xls.XLSfileName.empty()) WriteFields(out, proc.xls, XlsFields());

  for (const TVarSet& set : proc.VSs) {
    out.Header("varset");
    WriteFields(out, set, VarSetFields());
  }
  for (const TServer& server : proc.Servers) {
    out.Header("server");
    WriteFields(out, server, ServerFields());
  }
  for (const TLink& link : proc.Links) {
    out.Header("link");
    WriteFields(out, link, LinkFields());
  }
  for (const TWDLink& wd : proc.WDLinks) {
    out.Header("wdlink");
    WriteFields(out, wd, WDLinkFields());
  }
  for (const TEF& ef : proc.EFs) {
    out.Header("ef");
    WriteFields(out, ef, EFFields());
  }
  for (const TTun& tun : proc.Tuns) {
    out.Header("tun");
    WriteTun(out, tun);
  }
  for (const TPV& pv : proc.PVs) {
    out.Header("pv");
    WritePV(out, pv);
  }
}

// A little more than the file will take, so that the text grows without being copied again
// and again (a processor at full size writes some twenty megabytes).
size_t SizeEstimate(const TApp& app) {
  size_t bytes = 4096;
  for (const TProcessor& proc : app.Procs) {
    bytes += 4096 + 2048 * static_cast<size_t>(proc.VSN() + proc.EFN()) +
             3072 * static_cast<size_t>(proc.PVN()) +
             256 * static_cast<size_t>(proc.ServerN() + proc.LinkN() + proc.WDNum());
    for (const TTun& tun : proc.Tuns) {
      const auto h = static_cast<size_t>(tun.HVN());
      const auto v = static_cast<size_t>(tun.VVN());
      bytes += 4096 + 300 * (h * v + h);
    }
  }
  return bytes;
}

std::string FileBytes(const TApp& app, bool cp1251) {
  std::string text;
  text.reserve(SizeEstimate(app));
  FileText out(text, cp1251);
  out.Header("app");
  WriteFields(out, app, AppFields(),
              [&](std::string_view key, Special) { out.Line(key, app.ProcN()); });
  for (const TProcessor& proc : app.Procs) WriteProcessor(out, proc);
  out.Header("end");
  return text;
}

}  // namespace

std::string AppFileText(const TApp& app) {
  return FileBytes(app, false);
}

std::string AppFileBytes(const TApp& app) {
  return FileBytes(app, true);
}

Status AppFileWrite(const TApp& app, const std::filesystem::path& path, FileSystem& fs) {
  return WriteFileAtomically(path, AppFileBytes(app), fs);
}

}  // namespace vantrel
