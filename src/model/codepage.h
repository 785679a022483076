// Conversion between the UTF-8 texts of the program and the Windows-1251 bytes of application,
// scenario and archive files. A table, so that the result never depends on the installed
// locales.
#pragma once

#include <cstddef>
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

// UTF-8 decoding shared by the text gates. NextCodePoint reads the character at `pos` and
// advances past it; a byte that does not start a well-formed sequence (overlong forms,
// surrogates and values above U+10FFFF included) gives kInvalidCodePoint and advances by one.
inline constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;
char32_t NextCodePoint(std::string_view utf8, size_t& pos);
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace vantrel
