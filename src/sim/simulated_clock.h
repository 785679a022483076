// A run's clock for runs that do not wait for the timer (the command-line engine, the screenshot
// tool): the archive stamps of back-to-back ticks advance by the run timer's interval, as they
// would had the timer really waited.
#pragma once

#include <ctime>

#include "model/datetime.h"

namespace vantrel {

class SimulatedClock {
 public:
  SimulatedClock() {
    const ArchiveDateTime now = LocalNow();
    std::tm tm{};
    tm.tm_year = now.Year - 1900;
    tm.tm_mon = now.Month - 1;
    tm.tm_mday = now.Day;
    tm.tm_hour = now.Hour;
    tm.tm_min = now.Minute;
    tm.tm_sec = now.Second;
    base_ = timegm(&tm);
  }
  void Advance(long long ms) { elapsedMs_ += ms; }
  ArchiveDateTime Now() const {
    const std::time_t t = base_ + static_cast<std::time_t>(elapsedMs_ / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }

 private:
  std::time_t base_ = 0;
  long long elapsedMs_ = 0;
};

}  // namespace vantrel
