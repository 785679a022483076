#include "model/codepage.h"

namespace vantrel {

std::string Utf8ToCp1251(std::string_view utf8) {
  return std::string(utf8);
}
std::string Cp1251ToUtf8(std::string_view cp1251) {
  return std::string(cp1251);
}
std::optional<uint8_t> Cp1251FromCodePoint(char32_t) {
  return std::nullopt;
}

}  // namespace vantrel
