// The program's version text, shown by the about box and `vantrel-cli --version`.
#pragma once

namespace vantrel {
inline constexpr const char* kVersionText = "1.02.246E";
}  // namespace vantrel
