#include "model/enums.h"

namespace vantrel {

std::string EnumText(AttrEnum, uint8_t) {
  return "-";
}
uint8_t EnumParse(AttrEnum, std::string_view) {
  return 0;
}
std::string RoleText(uint8_t code) {
  return EnumText(AttrEnum::role, code);
}
std::string CalibrationStatusText(uint8_t) {
  return "Без калибровки";
}
std::string ModeDisplayText(uint8_t) {
  return "";
}
std::string EFDirectionText(uint8_t) {
  return "";
}

}  // namespace vantrel
