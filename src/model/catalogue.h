// The catalogue of the 98 named attributes of a variable and the by-name access to them, as
// text (application file, attribute list, charts) or as decimal codes (OPC exchange).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "model/records.h"

namespace vantrel {

// One row of the catalogue.
//   Kind:   "s" text, "i" integer, "c" enumeration, "r" real, "b" truth value, "ar" array of
//           reals; "h" and "0" (three rows) are none of these.
//   Access: "a" input, editable; "r" output, read-only; "h" hidden from the attribute list.
//   Roles:  "0" MV, "1" CV, "2" DV, "3" CV+MV, "4" CV+DV, "5" MV+DV, "6" every role.
struct TAttrDef {
  std::string_view Name, Caption, Default, Kind, Access, Roles;
};

inline constexpr int kAttrCount = 98;

// The constant table, in catalogue order (the order of the application file's pv section).
const std::array<TAttrDef, kAttrCount>& AttrCatalogue();

// The row whose key matches `name` without regard to (ASCII) case, or nullptr.
const TAttrDef* FindAttr(std::string_view name);
// True when the attribute is kept as text, whatever its kind letter says: LabTime is a text of
// kind "r".
bool AttrStoredAsText(std::string_view name);

// Writes an attribute from its text form. Names are matched without regard to case; an unknown
// name, FV and Trajectory change nothing. Throws ConversionError and leaves pv unchanged when the
// text cannot be converted.
void SetAttrText(TPV& pv, std::string_view name, std::string_view text);
// The attribute's text form; "null" for an unknown name, FV and Trajectory.
std::string GetAttrText(const TPV& pv, std::string_view name);
// As GetAttrText, but reals are written losslessly (FormatRealExact), for saving.
std::string GetAttrTextExact(const TPV& pv, std::string_view name);
// As SetAttrText, except that every enumeration is read as its decimal code.
void SetAttrCode(TPV& pv, std::string_view name, std::string_view text);
// As GetAttrText, except that the enumerations other than ValueStatus and OptimizationDirect
// are written as decimal codes.
std::string GetAttrCode(const TPV& pv, std::string_view name);

// True when the attribute is stored as a real number.
bool AttrIsReal(std::string_view name);

// The key of the first row whose caption equals `caption` exactly, or "-".
std::string AttrNameByCaption(std::string_view caption);
// The attribute list's filter: roleText is "CV", "MV", "DV", "None" or "POV".
bool AttrShownInGrid(const TAttrDef& row, std::string_view roleText, bool inputsOnly);
// The chart variable choice's filter.
bool AttrChartable(const TAttrDef& row, std::string_view roleText);

// Gives a variable the catalogue's defaults (every field, including the trajectory).
void InitVariable(TPV& pv);
// Re-derives the averaging and correction state of a variable.
void ResetVariableState(TPV& pv);
// Kalman := 2 / (N + 1), N the nearest integer to averageTime (half to even), at least 1.
void KalmanFromAverage(TPV& pv);

}  // namespace vantrel
