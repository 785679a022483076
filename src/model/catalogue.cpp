#include "model/catalogue.h"

namespace vantrel {

const std::array<TAttrDef, kAttrCount>& AttrCatalogue() {
  static const std::array<TAttrDef, kAttrCount> table{};
  return table;
}
const TAttrDef* FindAttr(std::string_view) {
  return nullptr;
}
void SetAttrText(TPV&, std::string_view, std::string_view) {}
std::string GetAttrText(const TPV&, std::string_view) {
  return "null";
}
std::string GetAttrTextExact(const TPV&, std::string_view) {
  return "null";
}
void SetAttrCode(TPV&, std::string_view, std::string_view) {}
std::string GetAttrCode(const TPV&, std::string_view) {
  return "null";
}
std::string AttrNameByCaption(std::string_view) {
  return "-";
}
bool AttrShownInGrid(const TAttrDef&, std::string_view, bool) {
  return false;
}
bool AttrChartable(const TAttrDef&, std::string_view) {
  return false;
}
void InitVariable(TPV&) {}
void ResetVariableState(TPV&) {}
void KalmanFromAverage(TPV&) {}

}  // namespace vantrel
