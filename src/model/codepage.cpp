/*
 * Converts text between UTF-8 and a one-byte code page whose bytes below 0x80 are ASCII, whose
 * 0xC0..0xFF are a contiguous run of Cyrillic letters, and whose 0x80..0xBF come from a 64-entry
 * table. NextCodePoint decodes one UTF-8 sequence and AppendUtf8 encodes one; the two whole-string
 * converters are built on them. The reverse lookup uses the table inverted and sorted at compile
 * time. Bytes or code points with no counterpart come out as '?', so neither converter fails.
 */
#include "model/codepage.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vantrel {

namespace {

// Code points of the bytes 0x80..0xBF; 0 marks the undefined byte 0x98. The bytes 0xC0..0xFF
// are the contiguous Cyrillic letters U+0410..U+044F.
constexpr std::array<char16_t, 64> kHigh{
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// kHigh inverted and sorted by code point, for a binary search.
constexpr std::array<std::pair<char16_t, uint8_t>, 63> kHighSorted = [] {
  // 63 entries: the 64 table slots less the one marked 0.
  std::array<std::pair<char16_t, uint8_t>, 63> out{};
  size_t n = 0;
  for (size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] != 0) out[n++] = {kHigh[i], static_cast<uint8_t>(0x80 + i)};
  }
  // Pairs sort by code point first; each byte value is distinct, so the order is fully fixed.
  std::sort(out.begin(), out.end());
  return out;
}();

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

}  // namespace

char32_t NextCodePoint(std::string_view s, size_t& pos) {
  // pos must be below s.size() on entry, since s[pos] is read unchecked.
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    // A malformed lead byte advances one byte only, so decoding resumes at the next byte.
    ++pos;
    return kInvalidCodePoint;
  }
  if (s.size() - pos < len) {
    ++pos;
    return kInvalidCodePoint;
  }
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if (!IsContinuation(b)) {
      ++pos;
      return kInvalidCodePoint;
    }
    // For example, D0 9F starts with cp = 0x10, and (0x10 << 6) | 0x1F gives U+041F.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms (below min), values past U+10FFFF and UTF-16 surrogates are all rejected, and
  // pos moves by one byte.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kInvalidCodePoint;
  }
  pos += len;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp <= 0x10FFFF) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Values above U+10FFFF have no UTF-8 form and become '?'.
    out += '?';
  }
}

std::optional<uint8_t> Cp1251FromCodePoint(char32_t cp) {
  if (cp < 0x80) return static_cast<uint8_t>(cp);
  // The Cyrillic run maps by offset: U+0416 becomes 0xC6.
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<uint8_t>(0xC0 + (cp - 0x0410));
  // Checked before the char16_t cast, which would otherwise cut a code point such as U+1201A down
  // to a table value and match it wrongly.
  if (cp > 0xFFFF) return std::nullopt;
  const auto it = std::lower_bound(kHighSorted.begin(), kHighSorted.end(),
                                   std::pair<char16_t, uint8_t>{static_cast<char16_t>(cp), 0});
  if (it != kHighSorted.end() && it->first == cp) return it->second;
  return std::nullopt;
}

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  // Each code point read takes at least one input byte and gives exactly one output byte, so the
  // output is never longer than the input.
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = NextCodePoint(utf8, pos);
    const auto b = cp == kInvalidCodePoint ? std::nullopt : Cp1251FromCodePoint(cp);
    out += b ? static_cast<char>(*b) : '?';
  }
  return out;
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  // A guess: Cyrillic letters take two UTF-8 bytes, and the string grows if table entries need
  // three.
  out.reserve(cp1251.size() * 2);
  for (const char c : cp1251) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else if (b >= 0xC0) {
      AppendUtf8(out, 0x0410 + (b - 0xC0));
    } else {
      const char16_t cp = kHigh[b - 0x80];
      if (cp == 0) {
        out += '?';
      } else {
        AppendUtf8(out, cp);
      }
    }
  }
  return out;
}

}  // namespace vantrel
