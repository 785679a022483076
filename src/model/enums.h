// The enumerations stored as one-byte codes in a variable: their codes, the texts written for
// them, the lenient parsers that read them back, and the display forms of the windows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

enum class AttrEnum : uint8_t {
  io,
  role,
  ActMode,  // also ReqMode
  ValueStatus,
  LimitStatus,
  WDStatus,
  OutputErrorAction,
  WDAction,
  varStatus,
  LabUpdateStatus,
  LabValidationStatus,
  LabUpdateRequest,
  OptimizationDirect
};

// Codes (role and mode codes are in model/records.h).
enum : uint8_t { kIoBasic = 0, kIoCalc = 1, kIoLab = 2, kIoEF = 3 };
enum : uint8_t { kValueZero = 0, kValueNorm = 1, kValueInf = 2, kValueNaN = 3 };
enum : uint8_t {
  kLimitNormal = 0,
  kLimitHLexc = 1,
  kLimitLLexc = 2,
  kLimitHHexc = 3,
  kLimitLowexc = 4
};
enum : uint8_t { kWDOk = 0, kWDFail = 1 };
enum : uint8_t { kOutIgnore = 0, kOutShedMV = 1, kOutShedOS = 2, kOutShedController = 3 };
// WDAction shares OutputErrorAction's texts but ShedOS and ShedController are swapped.
enum : uint8_t { kWDIgnore = 0, kWDShedMV = 1, kWDShedController = 2, kWDShedOS = 3 };
enum : uint8_t {
  kVarOff = 0,
  kVarInactive = 1,
  kVarBadMeas = 5,
  kVarNoCV = 6,
  kVarWDcheck = 7,
  kVarStartingMV = 8,
  kVarWaitingCV = 9,
  kVarWaitingControl = 10
};
enum : uint8_t {
  kLabStatusNone = 0,
  kLabStatusVerify = 1,
  kLabStatusAccepted = 2,
  kLabStatusRejected = 3,
  kLabStatusValidationFail = 4
};
enum : uint8_t {
  kLabValSampleTime = 0,
  kLabValLabValue = 1,
  kLabValSampleTimeAndLabValue = 2,
  kLabValOk = 3
};
enum : uint8_t { kLabReqNone = 0, kLabReqVerify = 1, kLabReqAccept = 2, kLabReqReject = 3 };
enum : uint8_t { kOptNone = 0, kOptMin = 1, kOptMax = 2, kOptLim = 3, kOptSV = 4 };
enum : uint8_t { kCalibNone = 0, kCalibMinMax = 1, kCalibAverage = 2 };

// The text written for a code ("B", "POV", "normal", " " ...).
std::string EnumText(AttrEnum e, uint8_t code);
// Reads a text without regard to case; a text the enumeration does not list gives its default.
uint8_t EnumParse(AttrEnum e, std::string_view text);

// Display forms.
std::string RoleText(uint8_t code);  // = EnumText(AttrEnum::role, code)
std::string CalibrationStatusText(uint8_t code);  // "Без калибровки", "По MinMax", "По среднему"
std::string ModeDisplayText(uint8_t code);  // "Active", "Inactive", "Simulate", else ""
std::string EFDirectionText(uint8_t code);  // "не оптимизировать", "минимум", "максимум", "Lim"

// The choice lists of the variable page.
struct CodedText {
  uint8_t code;
  std::string_view text;
};
// Variable types; position = code.
inline constexpr std::array<std::string_view, 4> kVarTypeTexts{
    "Базовая (В)", "Вычисляемая (Calc)", "Лабораторная (Lab)", "Экономическая (EF)"};
// Calibration kinds; position = code.
inline constexpr std::array<std::string_view, 3> kCalibrationKindTexts{"Не выполнять", "MinMax",
                                                                       "По среднему"};
// Roles; the stored code is position + 1, so "None" is code 4.
inline constexpr std::array<std::string_view, 4> kRoleChoices{"CV", "MV", "DV", "None"};
// The condition "Держать значение переменной", with its OptimizationDirect codes.
inline constexpr std::array<CodedText, 3> kConditionChoices{
    {{kOptLim, "в пределах"}, {kOptSV, "по уставке"}, {kOptNone, "без условий"}}};

}  // namespace vantrel
