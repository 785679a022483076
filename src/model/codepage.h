// Conversion between the UTF-8 texts of the program and the Windows-1251 bytes of application,
// scenario and archive files. A table, so that the result never depends on the installed
// locales.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// Characters that Windows-1251 cannot hold, and invalid UTF-8 bytes, become '?'.
std::string Utf8ToCp1251(std::string_view utf8);
// The undefined byte 0x98 becomes "?".
std::string Cp1251ToUtf8(std::string_view cp1251);

// The Windows-1251 byte of a code point, or nothing when the code page has none.
std::optional<uint8_t> Cp1251FromCodePoint(char32_t cp);

}  // namespace vantrel
