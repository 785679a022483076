/*
 * Maps each one-byte enumeration code to the text written for it and reads such texts back,
 * through one table row per AttrEnum that both EnumText and EnumParse look up. Writing falls back
 * to the row's other text for codes past the table or with an empty entry; reading compares
 * without regard to case and falls back to the row's default, so the parse lists leave out the
 * texts that the default already covers. The display functions reuse TextAt with tables of their
 * own.
 */
#include "model/enums.h"

#include <span>

#include "model/text.h"

namespace vantrel {

namespace {

// One enumeration: the writer texts by code (empty where a code has none), the text for other
// codes, the lower-case texts the parser knows, and the parser's default.
struct EnumDef {
  std::span<const std::string_view> texts;
  std::string_view other;
  std::span<const CodedText> parse;
  uint8_t parseDefault;
};

constexpr std::string_view kIoTexts[] = {"B", "Calc", "Lab", "EF"};
constexpr CodedText kIoParse[] = {{0, "b"}, {0, "basic"}, {1, "c"}, {1, "calc"},
                                  {2, "l"}, {2, "lab"},   {3, "e"}, {3, "ef"}};

// Code 4 (None) has no text of its own and is written "-"; "pov", "none" and "-" all read back
// as 0 through the default.
constexpr std::string_view kRoleTexts[] = {"POV", "CV", "MV", "DV"};
constexpr CodedText kRoleParse[] = {{1, "cv"}, {2, "mv"}, {3, "dv"}};

constexpr std::string_view kModeTexts[] = {"Active", "Inactive", "Simulate"};
constexpr CodedText kModeParse[] = {{1, "inactive"}, {2, "simulate"}};

constexpr std::string_view kValueStatusTexts[] = {"Zero", "Norm", "Inf", "NaN"};
constexpr CodedText kValueStatusParse[] = {{0, "zero"}, {2, "inf"}, {3, "nan"}};

constexpr std::string_view kLimitTexts[] = {"normal", "hlexc", "llexc", "hhexc", "lowexc"};
constexpr CodedText kLimitParse[] = {
    {0, "normal"}, {1, "hlexc"}, {2, "llexc"}, {3, "hhexc"}, {4, "lowexc"}};

constexpr std::string_view kWDStatusTexts[] = {"Ok", "Fail"};
// Only "ok" is listed; "fail" and any unknown text read as 1 (Fail) through the default.
constexpr CodedText kWDStatusParse[] = {{0, "ok"}};

constexpr std::string_view kOutTexts[] = {"Ignore", "ShedMV", "ShedOS", "ShedController"};
constexpr CodedText kOutParse[] = {{1, "shedmv"}, {2, "shedos"}, {3, "shedcontroller"}};

constexpr std::string_view kWDActionTexts[] = {"Ignore", "ShedMV", "ShedController", "ShedOS"};
// Its parse list is its own; "shedmv" and unknown texts read as 1 through the default.
constexpr CodedText kWDActionParse[] = {{0, "ignore"}, {2, "shedcontroller"}, {3, "shedos"}};

// Codes 2 to 4 have no text and are written as "-".
constexpr std::string_view kVarStatusTexts[] = {
    "Off",       "Inactive",      "", "", "", "BadMeas", "noCV", "WDcheck", "startingMV",
    "waitingCV", "WaitingControl"};
constexpr CodedText kVarStatusParse[] = {{1, "inactive"},       {5, "badmeas"},    {6, "nocv"},
                                         {7, "wdcheck"},        {8, "startingmv"}, {9, "waitingcv"},
                                         {10, "waitingcontrol"}};

constexpr std::string_view kLabStatusTexts[] = {"None", "Verify", "Accepted", "Rejected",
                                                "ValidationFail"};
constexpr CodedText kLabStatusParse[] = {
    {1, "verify"}, {2, "accepted"}, {3, "rejected"}, {4, "validationfail"}};

constexpr std::string_view kLabValTexts[] = {"SampleTime", "LabValue", "SampleTimeAndLabValue",
                                             "Ok"};
// Ok (3) is not listed; it and any unknown text come from the default 3.
constexpr CodedText kLabValParse[] = {
    {0, "sampletime"}, {1, "labvalue"}, {2, "sampletimeandlabvalue"}};

constexpr std::string_view kLabReqTexts[] = {"None", "Verify", "Accept", "Reject"};
constexpr CodedText kLabReqParse[] = {{1, "verify"}, {2, "accept"}, {3, "reject"}};

// Code 0 is "no condition" and is written as one blank, like every unknown code.
constexpr std::string_view kOptTexts[] = {"", "MIN", "MAX", "LIM", "SV"};
constexpr CodedText kOptParse[] = {{1, "min"}, {2, "max"}, {3, "lim"}, {4, "sv"}};

const EnumDef& Def(AttrEnum e) {
  // One row per AttrEnum in the enumeration's declaration order, since Def indexes by the
  // enumerator's value without a check: a new enumerator needs its row at the same place.
  static const EnumDef kDefs[] = {
      {kIoTexts, "None", kIoParse, 0},
      {kRoleTexts, "-", kRoleParse, 0},
      {kModeTexts, "Active", kModeParse, 0},
      {kValueStatusTexts, "Norm", kValueStatusParse, 1},
      {kLimitTexts, "-", kLimitParse, 0},
      {kWDStatusTexts, "-", kWDStatusParse, 1},
      {kOutTexts, "-", kOutParse, 0},
      {kWDActionTexts, "-", kWDActionParse, 1},
      {kVarStatusTexts, "-", kVarStatusParse, 0},
      {kLabStatusTexts, "-", kLabStatusParse, 0},
      {kLabValTexts, "-", kLabValParse, 3},
      {kLabReqTexts, "-", kLabReqParse, 0},
      {kOptTexts, " ", kOptParse, 0},
  };
  return kDefs[static_cast<size_t>(e)];
}

std::string TextAt(std::span<const std::string_view> texts, uint8_t code, std::string_view other) {
  // io code 7 gives "None", varStatus code 3 gives "-" from its empty entry, and
  // OptimizationDirect code 0 gives " ".
  if (code < texts.size() && !texts[code].empty()) return std::string(texts[code]);
  return std::string(other);
}

}  // namespace

std::string EnumText(AttrEnum e, uint8_t code) {
  const EnumDef& d = Def(e);
  return TextAt(d.texts, code, d.other);
}

uint8_t EnumParse(AttrEnum e, std::string_view text) {
  const EnumDef& d = Def(e);
  // The first entry whose text matches wins; the parse lists hold lower-case texts.
  for (const CodedText& p : d.parse) {
    if (EqualsNoCase(text, p.text)) return p.code;
  }
  return d.parseDefault;
}

std::string RoleText(uint8_t code) {
  return EnumText(AttrEnum::role, code);
}

std::string CalibrationStatusText(uint8_t code) {
  constexpr std::string_view kTexts[] = {"Без калибровки", "По MinMax", "По среднему"};
  // Unknown codes show the first text, unlike the other display forms.
  return TextAt(kTexts, code, kTexts[0]);
}

std::string ModeDisplayText(uint8_t code) {
  // Uses the writer texts of modes but falls back to an empty text, where EnumText for ActMode
  // gives "Active".
  return TextAt(kModeTexts, code, "");
}

std::string EFDirectionText(uint8_t code) {
  constexpr std::string_view kTexts[] = {"не оптимизировать", "минимум", "максимум", "Lim"};
  // The table ends at code 3, so SV (4) displays as an empty text.
  return TextAt(kTexts, code, "");
}

}  // namespace vantrel
