// Peak memory of opening and running a large application: processors of 100 variables, each with
// ten relation matrices of 100 x 100 second-order transfer functions with dead times (the
// ceiling is 20 such processors, two million relations). For each size one child process builds
// the application and saves it, and a fresh child opens the file as "Загрузить приложение" does
// (AppOpen), starts every processor and performs a few run-timer steps; its peak resident set
// (getrusage) is what loading and running cost. Two sizes or more show whether the cost grows
// linearly with the number of relations, and the slope between them is the cost of a relation.
//
//   bench_memory [--steps N] [--json FILE] [PROCESSORS...]     (default: 2 5)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/cycle.h"
#include "engine/matrix.h"
#include "files/app_file.h"
#include "large_app.h"
#include "model/tables.h"
#include "model/text.h"

namespace vantrel {
namespace {

struct Measure {
  int processors = 0;
  long long relations = 0;
  long long fileBytes = 0;
  long long peakRss = 0;       // bytes, the child that opened and ran
  long long rssAfterOpen = 0;  // bytes resident when AppOpen returned
  double openSeconds = 0;
  double stepSeconds = 0;  // per run-timer step
  bool ok = false;
};

long long CurrentRss() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  long long pages = 0, resident = 0;
  if (f) {
    if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * ::sysconf(_SC_PAGESIZE);
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Runs `work` in a child process and returns its exit status and peak resident set (bytes).
template <class Work>
bool InChild(Work work, long long* peak) {
  std::fflush(nullptr);  // or the child would print the parent's buffered lines again
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int code = work();
    std::fflush(nullptr);
    ::_exit(code);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return false;
  if (peak) *peak = static_cast<long long>(usage.ru_maxrss) * 1024;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Measure Run(int processors, int steps, const std::filesystem::path& dir) {
  Measure m;
  m.processors = processors;
  m.relations = 1LL * processors * kMaxTuns * kMaxTunSide * kMaxTunSide;
  const std::filesystem::path file = dir / ("large" + std::to_string(processors) + ".flt");

  const bool saved = InChild(
      [&] {
        TApp app;
        for (int p = 1; p <= processors; ++p) FillProcessor(app.Procs[ProcAdd(app)], p);
        const Status s = AppFileWrite(app, file);
        if (!s) std::fprintf(stderr, "%s\n", s.message().c_str());
        return s ? 0 : 1;
      },
      nullptr);
  if (!saved) return m;
  m.fileBytes = static_cast<long long>(std::filesystem::file_size(file));

  // The child reports what it saw through a pipe; its peak comes from wait4.
  int fds[2];
  if (::pipe(fds) != 0) return m;
  m.ok = InChild(
      [&] {
        ::close(fds[0]);
        Workspace ws;
        const auto t0 = std::chrono::steady_clock::now();
        const Status s = AppOpen(ws, file);
        if (!s) {
          std::fprintf(stderr, "%s\n", s.message().c_str());
          return 1;
        }
        const double open = Seconds(t0);
        const long long rss = CurrentRss();
        TApp& app = *ws.CurrentApp();
        app.GoApp = true;  // Start with every processor, as with PacketGo
        for (TProcessor& proc : app.Procs) proc.running = true;
        const auto t1 = std::chrono::steady_clock::now();
        for (int k = 0; k < steps; ++k) {
          if (!AppTimerStep(ws, app)) return 1;
        }
        const double step = steps > 0 ? Seconds(t1) / steps : 0;
        char line[128];
        const int n = std::snprintf(line, sizeof line, "%lld %.6f %.6f", rss, open, step);
        return ::write(fds[1], line, static_cast<size_t>(n)) == n ? 0 : 1;
      },
      &m.peakRss);
  ::close(fds[1]);
  char buf[128] = {};
  const ssize_t got = ::read(fds[0], buf, sizeof buf - 1);
  ::close(fds[0]);
  if (got <= 0 ||
      std::sscanf(buf, "%lld %lf %lf", &m.rssAfterOpen, &m.openSeconds, &m.stepSeconds) != 3) {
    m.ok = false;
  }
  std::filesystem::remove(file);
  return m;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  using vantrel::Measure;
  vantrel::SetDecimalSeparator('.');
  int steps = 3;
  const char* json = nullptr;
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--steps") && i + 1 < argc) {
      steps = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--json") && i + 1 < argc) {
      json = argv[++i];
    } else if (std::atoi(argv[i]) >= 1 && std::atoi(argv[i]) <= vantrel::kMaxProcs) {
      sizes.push_back(std::atoi(argv[i]));
    } else {
      std::fprintf(stderr, "usage: %s [--steps N] [--json FILE] [PROCESSORS 1..20]...\n", argv[0]);
      return 2;
    }
  }
  if (sizes.empty()) sizes = {2, 5};

  const auto dir = std::filesystem::temp_directory_path() /
                   ("vantrel_bench_memory_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<Measure> results;
  for (const int p : sizes) {
    Measure m = vantrel::Run(p, steps, dir);
    if (!m.ok) {
      std::fprintf(stderr, "%d processor(s): the run failed\n", p);
      std::filesystem::remove_all(dir);
      return 1;
    }
    std::printf(
        "%2d processor(s), %8lld relations: file %7.1f MB, open %6.2f s, step %7.1f ms, "
        "resident after open %7.1f MB, peak %7.1f MB, %5.0f bytes per relation\n",
        m.processors, m.relations, m.fileBytes / 1e6, m.openSeconds, m.stepSeconds * 1e3,
        m.rssAfterOpen / 1e6, m.peakRss / 1e6, static_cast<double>(m.peakRss) / m.relations);
    results.push_back(m);
  }
  std::filesystem::remove_all(dir);

  // The slope between the smallest and the largest size is what one more relation costs; the
  // intercept is the program itself.
  double slope = 0, intercept = 0;
  if (results.size() >= 2 && results.back().relations != results.front().relations) {
    const Measure& a = results.front();
    const Measure& b = results.back();
    slope =
        static_cast<double>(b.peakRss - a.peakRss) / static_cast<double>(b.relations - a.relations);
    intercept = static_cast<double>(a.peakRss) - slope * static_cast<double>(a.relations);
    const double ceiling =
        1.0 * vantrel::kMaxProcs * vantrel::kMaxTuns * vantrel::kMaxTunSide * vantrel::kMaxTunSide;
    std::printf(
        "marginal cost %.0f bytes per relation (sizeof(TTF) = %zu); at the ceiling of %.0f "
        "relations: %.2f GB\n",
        slope, sizeof(vantrel::TTF), ceiling, (intercept + slope * ceiling) / 1e9);
  }
  if (json) {
    std::FILE* f = std::fopen(json, "w");
    if (!f) return 1;
    std::fprintf(f, "{\n  \"sizeof_TTF\": %zu,\n  \"bytes_per_relation_slope\": %.1f,\n",
                 sizeof(vantrel::TTF), slope);
    std::fprintf(f, "  \"intercept_bytes\": %.0f,\n  \"benchmarks\": [\n", intercept);
    for (size_t i = 0; i < results.size(); ++i) {
      const Measure& m = results[i];
      std::fprintf(f,
                   "    {\"name\": \"AppOpenAndRun/%d\", \"processors\": %d, \"relations\": %lld, "
                   "\"file_bytes\": %lld, \"peak_rss_bytes\": %lld, \"rss_after_open_bytes\": "
                   "%lld, \"open_seconds\": %.6f, \"step_seconds\": %.6f}%s\n",
                   m.processors, m.processors, m.relations, m.fileBytes, m.peakRss, m.rssAfterOpen,
                   m.openSeconds, m.stepSeconds, i + 1 < results.size() ? "," : "");
    }
    std::fprintf(f, "  ]\n}\n");
    std::fclose(f);
  }
  return 0;
}
