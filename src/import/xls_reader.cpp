// The .xls reader on freexl: the first worksheet of an Excel 97-2003 workbook. freexl gives
// dates and times already decoded as ISO texts; they are shown in the locale's forms here.
//
// freexl 1.0.6 writes outside its buffers on some crafted files (fuzzing found a stack overrun in
// its character conversion), so it never runs in the program's own process: a child process
// reads the sheet and sends its cells back through a pipe, and whatever happens to the child
// leaves the program standing with a message.
#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "import/cell_text.h"
#include "import/readers.h"

namespace vantrel {

namespace {

struct Closer {
  void operator()(const void* handle) const { freexl_close(handle); }
};

Status FreexlError(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND:
      return Status::Error("книга не открывается для чтения");
    case FREEXL_INSUFFICIENT_MEMORY:
      return Status::Error("для книги не хватает памяти");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
      return Status::Error("книга записана в неизвестной кодировке");
    default:
      return Status::Error("книга повреждена или не является книгой Excel 97-2003 (код freexl " +
                           std::to_string(code) + ")");
  }
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS".
std::string FreexlDateText(const char* iso, bool hasDate, bool hasTime,
                           const DateTimeFormat& format) {
  const std::string_view s(iso);
  int f[6] = {0, 0, 0, 0, 0, 0};
  const int first = hasDate ? 0 : 3;
  const int last = hasTime ? 6 : 3;
  size_t i = 0;
  for (int k = first; k < last && i < s.size(); ++k) {
    const auto res = std::from_chars(s.data() + i, s.data() + s.size(), f[k]);
    if (res.ec != std::errc()) return std::string(s);
    i = static_cast<size_t>(res.ptr - s.data()) + 1;
  }
  return WorkbookDateTimeText({f[0], f[1], f[2], f[3], f[4], f[5]}, !hasDate, format);
}

Result<SheetCells> ReadInThisProcess(const std::filesystem::path& path,
                                     const CellTextOptions& options, const LoadControl& control) {
  const void* raw = nullptr;
  if (const int rc = freexl_open(path.c_str(), &raw); rc != FREEXL_OK) {
    if (raw != nullptr) freexl_close(raw);
    return FreexlError(rc);
  }
  const std::unique_ptr<const void, Closer> handle(raw);
  unsigned int info = 0;
  if (freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
      info == FREEXL_BIFF_OBFUSCATED) {
    return Status::Error("книга защищена паролем");
  }
  if (const int rc = freexl_select_active_worksheet(raw, 0); rc != FREEXL_OK) {
    return rc == FREEXL_BIFF_ILLEGAL_SHEET_INDEX
               ? Status::Error("в книге нет ни одного рабочего листа")
               : FreexlError(rc);
  }
  unsigned int rows = 0;
  unsigned short cols = 0;
  if (const int rc = freexl_worksheet_dimensions(raw, &rows, &cols); rc != FREEXL_OK) {
    return FreexlError(rc);
  }
  if (rows > static_cast<unsigned>(kSheetMaxRows) || cols > kSheetMaxCols) {
    return CellOutsideSheet(CellReference(static_cast<int>(std::min(rows, 1u << 30)), cols));
  }
  SheetCells cells;
  const int total = static_cast<int>(rows);
  for (unsigned r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < cols; ++c) {
      FreeXL_CellValue v;
      if (freexl_get_cell_value(raw, r, c, &v) != FREEXL_OK) continue;
      std::string text;
      switch (v.type) {
        case FREEXL_CELL_INT:
          text = std::to_string(v.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          text = WorkbookNumberText(v.value.double_value, options.separator);
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
          if (v.value.text_value != nullptr) text = v.value.text_value;
          break;
        case FREEXL_CELL_DATE:
          text = FreexlDateText(v.value.text_value, true, false, options.dates);
          break;
        case FREEXL_CELL_DATETIME:
          text = FreexlDateText(v.value.text_value, true, true, options.dates);
          break;
        case FREEXL_CELL_TIME:
          text = FreexlDateText(v.value.text_value, false, true, options.dates);
          break;
        default:
          break;
      }
      if (Status s = cells.Add(static_cast<int>(r) + 1, static_cast<int>(c) + 1, text); !s)
        return s;
    }
    if ((r + 1) % 256 == 0) {
      if (control.Cancelled()) return LoadCancelled();
      control.Report(static_cast<int>(r) + 1, total);
    }
  }
  control.Report(total, total);
  return cells;
}

// The child's records: 'P' done total (progress), 'C' row col length text (a cell), 'E' length
// text (a refusal), 'D' (the end); numbers are 32-bit in the machine's order.
void PutNumber(std::string& out, uint32_t v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

bool WriteAll(int fd, std::string& buffer) {
  size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::write(fd, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  buffer.clear();
  return true;
}

[[noreturn]] void ChildMain(int fd, const std::filesystem::path& path,
                            const CellTextOptions& options) {
  std::string out;
  LoadControl control;
  control.progress = [&](int done, int total) {
    out += 'P';
    PutNumber(out, static_cast<uint32_t>(done));
    PutNumber(out, static_cast<uint32_t>(total));
    if (!WriteAll(fd, out)) ::_exit(3);
  };
  const auto read = ReadInThisProcess(path, options, control);
  if (!read) {
    out += 'E';
    PutNumber(out, static_cast<uint32_t>(read.message().size()));
    out += read.message();
  } else {
    read->ForEach([&](int r, int c, const std::string& text) {
      out += 'C';
      PutNumber(out, static_cast<uint32_t>(r));
      PutNumber(out, static_cast<uint32_t>(c));
      PutNumber(out, static_cast<uint32_t>(text.size()));
      out += text;
      if (out.size() >= (1u << 16) && !WriteAll(fd, out)) ::_exit(3);
    });
  }
  out += 'D';
  ::_exit(WriteAll(fd, out) ? 0 : 3);
}

// The parent's side: records parsed as they arrive, every one checked, since a child that went
// astray may send anything.
class RecordReader {
 public:
  explicit RecordReader(const LoadControl& control) : control_(control) {}

  // Takes what arrived; false when the stream breaks its own form.
  bool Feed(std::string_view bytes) {
    pending_ += bytes;
    size_t at = 0;
    for (;;) {
      const size_t used = One(std::string_view(pending_).substr(at));
      if (used == 0) break;
      if (used == kBroken) return false;
      at += used;
    }
    pending_.erase(0, at);
    return true;
  }
  bool finished() const { return finished_; }
  Result<SheetCells> Take() {
    if (!message_.empty()) return Status::Error(message_);
    return std::move(cells_);
  }

 private:
  static constexpr size_t kBroken = static_cast<size_t>(-1);
  static constexpr uint32_t kMaxText = 1u << 20;

  static bool Number(std::string_view s, size_t at, uint32_t& v) {
    if (s.size() < at + sizeof v) return false;
    std::memcpy(&v, s.data() + at, sizeof v);
    return true;
  }

  // Bytes of the first complete record of `s`, 0 when it is not complete yet, kBroken when it
  // cannot be one.
  size_t One(std::string_view s) {
    if (s.empty() || finished_) return s.empty() ? 0 : kBroken;
    uint32_t a = 0, b = 0, n = 0;
    switch (s[0]) {
      case 'P':
        if (!Number(s, 1, a) || !Number(s, 5, b)) return 0;
        control_.Report(static_cast<int>(std::min<uint32_t>(a, 1u << 30)),
                        static_cast<int>(std::min<uint32_t>(b, 1u << 30)));
        return 9;
      case 'C':
        if (!Number(s, 1, a) || !Number(s, 5, b) || !Number(s, 9, n)) return 0;
        if (a < 1 || b < 1 || a > static_cast<uint32_t>(kSheetMaxRows) ||
            b > static_cast<uint32_t>(kSheetMaxCols) || n > kMaxText) {
          return kBroken;
        }
        if (s.size() < 13 + n) return 0;
        // The child keeps to the same limits: a cell past them is a child gone astray.
        if (!cells_.Add(static_cast<int>(a), static_cast<int>(b), s.substr(13, n))) return kBroken;
        return 13 + n;
      case 'E':
        if (!Number(s, 1, n)) return 0;
        if (n > kMaxText) return kBroken;
        if (s.size() < 5 + n) return 0;
        message_ = std::string(s.substr(5, n));
        if (message_.empty()) message_ = "книга не читается";
        return 5 + n;
      case 'D':
        finished_ = true;
        return 1;
      default:
        return kBroken;
    }
  }

  const LoadControl& control_;
  std::string pending_;
  SheetCells cells_;
  std::string message_;
  bool finished_ = false;
};

}  // namespace

Result<SheetCells> ReadXlsSheet(const std::filesystem::path& path, const CellTextOptions& options,
                                const LoadControl& control) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return Status::Error(std::string("книга не читается: ") + std::strerror(errno));
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int err = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return Status::Error(std::string("книга не читается: ") + std::strerror(err));
  }
  if (pid == 0) {
    ::close(fds[0]);
    ChildMain(fds[1], path, options);
  }
  ::close(fds[1]);
  RecordReader reader(control);
  bool broken = false, cancelled = false;
  char buf[65536];
  for (;;) {
    if (control.Cancelled()) {
      cancelled = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready < 0 && errno != EINTR) {
      broken = true;
      break;
    }
    if (ready <= 0) continue;
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (!reader.Feed(std::string_view(buf, static_cast<size_t>(n)))) {
      broken = true;
      break;
    }
  }
  ::close(fds[0]);
  if (cancelled || broken) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (cancelled) return LoadCancelled();
  if (broken || !reader.finished() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return Status::Error("книга повреждена: её чтение прервалось");
  }
  return reader.Take();
}

}  // namespace vantrel
