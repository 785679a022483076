#include "model/text.h"

#include <atomic>

namespace vantrel {

namespace {
std::atomic<char> g_separator{'.'};
}

void SetDecimalSeparator(char c) {
  g_separator.store(c == ',' ? ',' : '.');
}
char DecimalSeparator() {
  return g_separator.load();
}
void InitDecimalSeparatorFromLocale() {}
std::string FormatReal(double) {
  return "0";
}
std::string FormatRealExact(double) {
  return "0";
}
double ParseReal(std::string_view) {
  return 0;
}
std::optional<double> TryParseReal(std::string_view) {
  return 0.0;
}
std::vector<double> ParseRealList(std::string_view, int) {
  return {};
}
std::vector<std::string> ParseWordList(std::string_view, int) {
  return {};
}
std::string FormatBool(bool b) {
  return b ? "true" : "false";
}
bool ParseBool(std::string_view) {
  return false;
}
bool IsZero(double x) {
  return x < 1e-8 && x > -1e-8;
}
int ParseInt(std::string_view, int, int) {
  return 0;
}
int ParseInt(std::string_view) {
  return 0;
}
std::optional<int> TryParseInt(std::string_view, int, int) {
  return 0;
}
std::string ModelText(std::string_view utf8, size_t) {
  return std::string(utf8);
}
size_t Utf8Length(std::string_view utf8) {
  return utf8.size();
}
std::string AsciiLower(std::string_view text) {
  return std::string(text);
}
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a == b;
}

}  // namespace vantrel
