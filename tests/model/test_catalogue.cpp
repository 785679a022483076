// The attribute catalogue: keys, captions, defaults, conversions and ranges of a variable's fields.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "model/catalogue.h"
#include "model/enums.h"
#include "model/text.h"

namespace vantrel {
namespace {

// Every attribute's lossless text, plus what the catalogue does not reach, so that "nothing
// changed" can be checked in one comparison.
std::vector<std::string> Snapshot(const TPV& pv) {
  // Each catalogue row is read in catalogue order, so two snapshots line up entry by entry and a
  // changed field shows up at a fixed index.
  std::vector<std::string> out;
  for (const TAttrDef& row : AttrCatalogue()) out.push_back(GetAttrTextExact(pv, row.Name));
  // Trajectory is one of the catalogue's rows, but its key yields "null" (see the unknown-keys
  // test), so every element is added here one by one.
  for (double t : pv.Trajectory) out.push_back(FormatRealExact(t));
  out.push_back(FormatRealExact(pv.OldCalcValue));
  return out;
}

// The reference record for these tests: a default-constructed TPV passed through InitVariable, the
// same path a reused record takes in InitVariableClearsAReusedRecord.
TPV NewVariable() {
  TPV pv;
  InitVariable(pv);
  return pv;
}

TEST(Catalogue, HoldsNinetyEightUniqueKeysInOrder) {
  const auto& rows = AttrCatalogue();
  // Ninety-eight rows, and 98 distinct keys after lowercasing, so no two names differ only by case
  // and a case-blind lookup can never be ambiguous.
  ASSERT_EQ(rows.size(), 98u);
  std::set<std::string> keys;
  for (const TAttrDef& row : rows) keys.insert(AsciiLower(row.Name));
  EXPECT_EQ(keys.size(), 98u);
  EXPECT_EQ(rows[0].Name, "name");
  EXPECT_EQ(rows[7].Name, "value");
  EXPECT_EQ(rows[46].Name, "average");
  EXPECT_EQ(rows[68].Name, "Trajectory");
  EXPECT_EQ(rows[97].Name, "WDAction");
  for (const TAttrDef& row : rows) {
    // FindAttr takes the lowercased key and must return the address of that very row inside
    // AttrCatalogue(), not a copy.
    EXPECT_EQ(FindAttr(AsciiLower(row.Name)), &row) << row.Name;
    EXPECT_EQ(row.Roles.size(), 1u) << row.Name;
    // Access takes only the three one-letter values "a", "r" and "h"; a row with any other value
    // fails here.
    EXPECT_TRUE(row.Access == "a" || row.Access == "r" || row.Access == "h") << row.Name;
  }
  // Unknown and empty keys give nullptr, which the grid-filter test relies on never getting for
  // the keys it dereferences.
  EXPECT_EQ(FindAttr("nosuch"), nullptr);
  EXPECT_EQ(FindAttr(""), nullptr);
}

TEST(Catalogue, CaptionsAreKeptAsWritten) {
  const struct {
    const char* key;
    const char* caption;
  } cases[] = {
      {"Order", ""},
      {"tr", "B\u0440емя регулирования, прогноз вывода на установившееся значение"},  // Latin B
      {"calibrationHiLimitAction", "Clamp при первышении"},
      {"ServiceMode", "Состояние \"удаленная/локальная\" для АКТИВНОЙ MV "},
      {"LabUpdateStatus", "Режим обновления лабораторных данных:"},
      {"ControlMin", "Верхний предел для управления"},
      {"InitValue", "Начальное знечение"},
      {"Trajectory", "Прогнозируемая траетория выхода MV и CV на заданный период"},
  };
  // The expected captions are matched byte for byte, trailing space and odd spellings included, so
  // editing either the catalogue or this table breaks the test.
  for (const auto& c : cases) {
    const TAttrDef* row = FindAttr(c.key);
    ASSERT_NE(row, nullptr) << c.key;
    EXPECT_EQ(row->Caption, c.caption) << c.key;
  }
  // The "tr" caption opens with the one-byte ASCII 'B', not a two-byte Cyrillic letter, so its
  // first byte is 'B'.
  EXPECT_EQ(FindAttr("tr")->Caption[0], 'B');
}

TEST(Catalogue, AttrNameByCaption) {
  EXPECT_EQ(AttrNameByCaption("Коэффициент фильтра Калмана"), "Kalman");
  EXPECT_EQ(AttrNameByCaption("Значение параметра"), "value");
  EXPECT_EQ(AttrNameByCaption("Состояние \"удаленная/локальная\" для АКТИВНОЙ MV "), "ServiceMode");
  EXPECT_EQ(AttrNameByCaption("Нет такого"), "-");
  // The lookup is exact: the same caption in lower case finds nothing and yields "-", the same
  // text an unknown caption gives.
  EXPECT_EQ(AttrNameByCaption("коэффициент фильтра калмана"), "-");  // exact, not case-blind
}

TEST(Catalogue, NewVariableDefaults) {
  const TPV pv = NewVariable();
  EXPECT_EQ(pv.name, "Var");
  EXPECT_EQ(pv.role, kRolePOV);
  EXPECT_EQ(pv.io, kIoBasic);
  // Kalman follows from averageTime 10 as 2/(10+1) = 2/11, matching the 10 row of the Kalman table
  // below; GetAttrText shows it as "0.1818".
  EXPECT_DOUBLE_EQ(pv.Kalman, 2.0 / 11);
  EXPECT_EQ(pv.InitValue, 0);
  EXPECT_EQ(pv.WDStatus, kWDFail);
  EXPECT_EQ(pv.WDAction, kWDShedMV);
  EXPECT_EQ(pv.LabValidationStatus, kLabValOk);
  EXPECT_TRUE(pv.SSdetected);
  EXPECT_EQ(pv.EventType, 0);
  EXPECT_EQ(pv.CalibrationStatus, kCalibAverage);
  EXPECT_EQ(pv.priority, 1);
  EXPECT_EQ(pv.averageTime, 10);

  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"role", "POV"},
      {"io", "B"},
      {"ValueStatus", "Zero"},
      {"LimitMin", "-1000"},
      {"ControlMax", "1000"},
      {"limited", "true"},
      {"MoveControl", "false"},
      {"calibrationHiLimit", "0.01"},
      {"LabTime", "01.01.2022 00:00:01"},
      {"LabUpdateTime", "0"},
      {"CalibrationControl", "true"},
      {"ServiceMode", "true"},
      {"LimitStatus", "normal"},
      {"OptimizationDirect", " "},
      {"varStatus", "Off"},
      {"OutputErrorAction", "Ignore"},
      {"LabUpdateRequest", "None"},
      {"ReqMode", "Active"},
      {"TrendMax", "100"},
      {"unitstr", ""},
      {"Kalman", "0.1818"},
      {"SSdetected", "true"},
      {"Penalty", "10"},
  };
  // These are display texts from GetAttrText, not exact ones: 2/11 reads "0.1818", and
  // OptimizationDirect's default code reads as a single space.
  for (const auto& c : cases) EXPECT_EQ(GetAttrText(pv, c.key), c.text) << c.key;
}

TEST(Catalogue, InitVariableClearsAReusedRecord) {
  TPV pv = NewVariable();
  pv.Trajectory[5] = 3;
  pv.OldCalcValue = 4;
  SetAttrText(pv, "name", "Other");
  InitVariable(pv);
  // A fresh record and a reused one after InitVariable must agree even in Trajectory and
  // OldCalcValue, which no catalogue key can set back.
  EXPECT_EQ(Snapshot(pv), Snapshot(NewVariable()));
}

// The Kalman factor from an average rounds half to even and never divides by zero.
TEST(Catalogue, KalmanFromAverageRoundsHalfToEven) {
  // The expected values fit 2/(n+1) for averageTime rounded half to even to n: 1.5 and 2.5 both
  // round to 2, giving 2/3; 3.5 rounds to 4, giving 2/5; 0.5 rounds to 0. Zero, fractions that
  // round to 0, negatives and NaN all give 1.
  const struct {
    double averageTime;
    double kalman;
  } cases[] = {
      {10, 2.0 / 11},
      {0.4, 1},
      {0, 1},
      {0.5, 1},
      {1.5, 2.0 / 3},
      {2.5, 2.0 / 3},
      {3.5, 2.0 / 5},
      {-1, 1},
      {-0.6, 1},
      {-7, 1},
      {std::numeric_limits<double>::quiet_NaN(), 1},
  };
  for (const auto& c : cases) {
    // A plain TPV without InitVariable: only averageTime is set before KalmanFromAverage runs.
    TPV pv;
    pv.averageTime = c.averageTime;
    KalmanFromAverage(pv);
    EXPECT_DOUBLE_EQ(pv.Kalman, c.kalman) << c.averageTime;
  }
}

TEST(Catalogue, ResetVariableStateRederivesAverages) {
  TPV pv = NewVariable();
  pv.ProcAverage = 7;
  pv.CalcValue = 3;
  pv.innovation = 2;
  pv.averageTime = 3;
  pv.SSdetected = false;
  pv.EventType = 5;
  ResetVariableState(pv);
  // averageTime 3 gives 2/(3+1) = 0.5; the averages and old values all take ProcAverage 7.
  EXPECT_DOUBLE_EQ(pv.Kalman, 0.5);
  EXPECT_EQ(pv.CalcAverage, 7);
  EXPECT_EQ(pv.OldCalcAverage, 7);
  EXPECT_EQ(pv.OldCalcValue, 7);
  EXPECT_EQ(pv.OldProcAverage, 7);
  EXPECT_EQ(pv.CorrValue, 5);
  EXPECT_EQ(pv.CorrAverage, 5);
  EXPECT_EQ(pv.OldCorrAverage, 5);
  EXPECT_EQ(pv.OldCorrValue, 5);
  // The steady-state flag and event type return to their defaults, true and 0.
  EXPECT_TRUE(pv.SSdetected);
  EXPECT_EQ(pv.EventType, 0);
}

TEST(Catalogue, AliasesAndCaseInsensitiveKeys) {
  TPV pv = NewVariable();
  SetAttrText(pv, "VALUE", "5");
  // "VALUE", "value" and "PROCVALUE" all reach ProcValue, so one key is an alias of the other and
  // case does not matter.
  EXPECT_EQ(pv.ProcValue, 5);
  EXPECT_EQ(GetAttrText(pv, "value"), "5");
  EXPECT_EQ(GetAttrText(pv, "PROCVALUE"), "5");
  SetAttrText(pv, "Average", "2,5");
  // A comma is taken as the decimal point on input, while the text read back uses '.'.
  EXPECT_EQ(pv.ProcAverage, 2.5);
  EXPECT_EQ(GetAttrText(pv, "procaverage"), "2.5");
  SetAttrText(pv, "labtime", "02.02.2023 10:00:00");
  EXPECT_EQ(GetAttrText(pv, "LABTIME"), "02.02.2023 10:00:00");
}

TEST(Catalogue, UnreachableAndUnknownKeys) {
  TPV pv = NewVariable();
  pv.Trajectory[1] = 42;
  const auto before = Snapshot(pv);
  // Trajectory is a catalogue row yet is unreachable by key like "FV" or an unknown name; a key
  // that merely starts with a real name ("averageTime…") matches nothing either.
  for (const char* key :
       {"FV", "fv", "Trajectory", "nosuch", "", "averageTimeXXXXXXXXXXXXXXXXXXXXXXXXXX"}) {
    // Both the text and the code form give "null" for such keys, and the setters ignore them
    // without throwing.
    EXPECT_EQ(GetAttrText(pv, key), "null") << key;
    EXPECT_EQ(GetAttrCode(pv, key), "null") << key;
    SetAttrText(pv, key, "7");
    SetAttrCode(pv, key, "7");
  }
  // Eight ignored writes leave the snapshot, Trajectory[1] = 42 included, exactly as it was.
  EXPECT_EQ(Snapshot(pv), before);
}

TEST(Catalogue, FailedConversionsLeaveTheVariableUnchanged) {
  const struct {
    const char* key;
    const char* text;
    bool codes;
  } cases[] = {
      {"Order", "x", false},
      {"Order", "", false},
      {"priority", "1.5", false},
      {"priorityCV", " 1", false},
      {"TimeFilter", "99999999999", false},
      {"EventType", "256", false},
      {"CalibrationStatus", "-1", false},
      {"ProcValue", ".", false},
      {"SV", "-,", false},
      {"LimitMax", "1E999", false},
      {"role", "300", true},
      {"io", "Calc", true},
      {"ValueStatus", "", true},
  };
  // A failing conversion throws ConversionError before any field is stored, so the snapshot taken
  // before equals the one after.
  for (const auto& c : cases) {
    TPV pv = NewVariable();
    const auto before = Snapshot(pv);
    // The cases cover integers given a fraction, a leading blank or a value past int, bytes given
    // 256 or -1, reals given ".", "-," or an overflowing exponent, and code-form enumerations
    // given 300, a word or an empty text.
    if (c.codes) {
      EXPECT_THROW(SetAttrCode(pv, c.key, c.text), ConversionError) << c.key << " " << c.text;
    } else {
      EXPECT_THROW(SetAttrText(pv, c.key, c.text), ConversionError) << c.key << " " << c.text;
    }
    EXPECT_EQ(Snapshot(pv), before) << c.key;
  }
}

TEST(Catalogue, IntegerAndByteFieldsTakeTheirRanges) {
  TPV pv = NewVariable();
  // The whole int range is accepted, down to its minimum.
  SetAttrText(pv, "Order", "-2147483648");
  EXPECT_EQ(pv.Order, std::numeric_limits<int>::min());
  // 255 is the top of EventType's byte range; 256 is refused in the failed-conversion cases.
  SetAttrText(pv, "EventType", "255");
  EXPECT_EQ(pv.EventType, 255);
  SetAttrText(pv, "priority", "3");  // a real by kind, an integer by storage
  EXPECT_EQ(GetAttrText(pv, "priority"), "3");
  SetAttrText(pv, "CalibrationStatus", "1");
  // CalibrationStatus reads back in text form as the digit "1", not as a caption.
  EXPECT_EQ(GetAttrText(pv, "CalibrationStatus"), "1");
}

TEST(Catalogue, TextsAreCleanedAndCut) {
  TPV pv = NewVariable();
  std::string longName;
  // Forty two-byte 'Я' letters: the name is cut to 30 characters counted in UTF-8 code points, not
  // bytes.
  for (int i = 0; i < 40; ++i) longName += "Я";
  SetAttrText(pv, "name", longName);
  EXPECT_EQ(Utf8Length(pv.name), 30u);
  SetAttrText(pv, "comment", std::string(300, 'c'));
  // The comment is cut to 255 bytes.
  EXPECT_EQ(pv.comment.size(), 255u);
  SetAttrText(pv, "unitstr", "м³\t/ч😀");
  // Cyrillic letters stay, the tab becomes a blank, and '³' and the emoji each become a single
  // '?'.
  EXPECT_EQ(pv.unitstr, "м? /ч?");
  SetAttrText(pv, "LabUpdateTime", std::string(40, '1'));
  // LabUpdateTime is cut to 30 bytes.
  EXPECT_EQ(pv.LabUpdateTime.size(), 30u);
}

TEST(Catalogue, RoleTextsAndCodes) {
  // Each case first sets MV, so a text that resets the role shows up; "None", "-", "xyz" and
  // lowercase "pov" all land on POV.
  for (const char* text : {"None", "pov", "-", "xyz", "POV"}) {
    TPV pv = NewVariable();
    SetAttrText(pv, "role", "MV");
    SetAttrText(pv, "role", text);
    EXPECT_EQ(pv.role, kRolePOV) << text;
    EXPECT_EQ(GetAttrText(pv, "role"), "POV");
  }
  TPV pv = NewVariable();
  pv.role = kRoleNone;
  // The None role is written as "-" even though the text "-" does not parse back to it.
  EXPECT_EQ(GetAttrText(pv, "role"), "-");
  // In code form the role is the number itself: "2" stores kRoleMV, and GetAttrCode gives "2"
  // back.
  SetAttrCode(pv, "role", "2");
  EXPECT_EQ(pv.role, kRoleMV);
  EXPECT_EQ(GetAttrText(pv, "role"), "MV");
  EXPECT_EQ(GetAttrCode(pv, "role"), "2");
}

TEST(Catalogue, CodeFormKeepsTwoEnumerationsAsTexts) {
  TPV pv = NewVariable();
  SetAttrCode(pv, "ValueStatus", "1");
  SetAttrCode(pv, "OptimizationDirect", "2");
  SetAttrCode(pv, "WDAction", "3");
  SetAttrText(pv, "ReqMode", "simulate");
  // ValueStatus and OptimizationDirect stay texts in code form, while WDAction and ReqMode give
  // their numbers; truth values and reals read the same in both forms.
  EXPECT_EQ(GetAttrCode(pv, "ValueStatus"), "Norm");
  EXPECT_EQ(GetAttrCode(pv, "OptimizationDirect"), "MAX");
  EXPECT_EQ(GetAttrCode(pv, "WDAction"), "3");
  // WDAction code 3 is written "ShedOS", whereas OutputErrorAction writes "ShedOS" for code 2.
  EXPECT_EQ(GetAttrText(pv, "WDAction"), "ShedOS");
  EXPECT_EQ(GetAttrCode(pv, "ReqMode"), "2");
  EXPECT_EQ(GetAttrCode(pv, "limited"), "true");
  EXPECT_EQ(GetAttrCode(pv, "LimitMin"), "-1000");
}

TEST(Catalogue, EnumerationParsersAndDefaults) {
  TPV pv = NewVariable();
  // An unknown text does not throw; it stores the parser's default, ShedMV for WDAction and Ignore
  // for OutputErrorAction.
  SetAttrText(pv, "WDAction", "bogus");
  EXPECT_EQ(pv.WDAction, kWDShedMV);
  SetAttrText(pv, "OutputErrorAction", "bogus");
  EXPECT_EQ(pv.OutputErrorAction, kOutIgnore);
  pv.LimitStatus = 0;
  EXPECT_EQ(GetAttrText(pv, "LimitStatus"), "normal");
  pv.OptimizationDirect = 0;
  EXPECT_EQ(GetAttrText(pv, "OptimizationDirect"), " ");
  // Enumeration texts parse without regard to case, so "LIM" gives kOptLim.
  SetAttrText(pv, "OptimizationDirect", "LIM");
  EXPECT_EQ(pv.OptimizationDirect, kOptLim);
}

// Every code with a writer text reads back as itself; unknown texts give the parser default;
// codes without text give the writer's fallback.
TEST(Enums, WriterAndParserAgree) {
  const struct {
    AttrEnum e;
    std::vector<uint8_t> codes;  // codes that have their own text
    uint8_t parseDefault;
    const char* other;  // written for code 200
  } cases[] = {
      {AttrEnum::io, {0, 1, 2, 3}, 0, "None"},
      {AttrEnum::role, {0, 1, 2, 3}, 0, "-"},
      {AttrEnum::ActMode, {0, 1, 2}, 0, "Active"},
      {AttrEnum::ValueStatus, {0, 1, 2, 3}, 1, "Norm"},
      {AttrEnum::LimitStatus, {0, 1, 2, 3, 4}, 0, "-"},
      {AttrEnum::WDStatus, {0, 1}, 1, "-"},
      {AttrEnum::OutputErrorAction, {0, 1, 2, 3}, 0, "-"},
      {AttrEnum::WDAction, {0, 1, 2, 3}, 1, "-"},
      {AttrEnum::varStatus, {0, 1, 5, 6, 7, 8, 9, 10}, 0, "-"},
      {AttrEnum::LabUpdateStatus, {0, 1, 2, 3, 4}, 0, "-"},
      {AttrEnum::LabValidationStatus, {0, 1, 2, 3}, 3, "-"},
      {AttrEnum::LabUpdateRequest, {0, 1, 2, 3}, 0, "-"},
      {AttrEnum::OptimizationDirect, {0, 1, 2, 3, 4}, 0, " "},
  };
  // For each enumeration, every code with its own text survives text and back, also through the
  // lowercased text; "bogus" gives the listed default and code 200 the listed fallback.
  for (const auto& c : cases) {
    const int e = static_cast<int>(c.e);
    for (uint8_t code : c.codes) {
      EXPECT_EQ(EnumParse(c.e, EnumText(c.e, code)), code) << e << " " << int(code);
      EXPECT_EQ(EnumParse(c.e, AsciiLower(EnumText(c.e, code))), code) << e;
    }
    EXPECT_EQ(EnumParse(c.e, "bogus"), c.parseDefault) << e;
    EXPECT_EQ(EnumText(c.e, 200), c.other) << e;
  }
  // varStatus has no text of its own for codes 2 to 4, so 3 falls back to "-".
  EXPECT_EQ(EnumText(AttrEnum::varStatus, 3), "-");
  // The parser also takes spellings the writer never produces: "basic" and "L" for io.
  EXPECT_EQ(EnumParse(AttrEnum::io, "basic"), kIoBasic);
  EXPECT_EQ(EnumParse(AttrEnum::io, "L"), kIoLab);
  EXPECT_EQ(EnumText(AttrEnum::OutputErrorAction, 2), "ShedOS");
  EXPECT_EQ(EnumText(AttrEnum::WDAction, 2), "ShedController");
}

TEST(Enums, DisplayForms) {
  // These display forms are separate from EnumText and hold their own captions; a code without one
  // gives an empty text (ModeDisplayText) or a fixed fallback.
  EXPECT_EQ(CalibrationStatusText(1), "По MinMax");
  EXPECT_EQ(CalibrationStatusText(9), "Без калибровки");
  EXPECT_EQ(ModeDisplayText(2), "Simulate");
  EXPECT_EQ(ModeDisplayText(3), "");
  EXPECT_EQ(EFDirectionText(0), "не оптимизировать");
  EXPECT_EQ(EFDirectionText(3), "Lim");
  EXPECT_EQ(RoleText(4), "-");
}

TEST(Catalogue, GridAndChartFilters) {
  const struct {
    const char* key;
    const char* role;
    bool all, inputsOnly, chartable;
  } cases[] = {
      {"Order", "POV", false, false, false},   // hidden
      {"value", "None", false, false, false},  // hidden
      {"CalcValue", "CV", true, false, true},  // output, CV only
      {"CalcValue", "MV", false, false, false},
      {"priority", "MV", true, true, true},  // input, MV only
      {"priority", "CV", false, false, false},
      {"limited", "DV", false, false, false},    // roles 3
      {"limited", "CV", true, true, false},      // a truth value is not chartable
      {"averageTime", "CV", true, true, false},  // kind "0"
      {"TrendMin", "DV", true, true, false},     // kind "h"
      {"CalibrationStatus", "POV", true, true, true},
      {"CalibrationStatus", "-", false, false, false},  // unknown role text
      {"name", "DV", true, true, false},
      {"io", "DV", true, true, true},
  };
  // AttrShownInGrid takes the role as text and a flag that keeps inputs only; a role text it does
  // not know, such as "-", shows nothing, and hidden rows show under no role.
  for (const auto& c : cases) {
    const TAttrDef& row = *FindAttr(c.key);
    EXPECT_EQ(AttrShownInGrid(row, c.role, false), c.all) << c.key << " " << c.role;
    EXPECT_EQ(AttrShownInGrid(row, c.role, true), c.inputsOnly) << c.key << " " << c.role;
    // Truth values, names and rows of kind "0" or "h" may appear in the grid yet are never
    // chartable, while io and CalibrationStatus are.
    EXPECT_EQ(AttrChartable(row, c.role), c.chartable) << c.key << " " << c.role;
  }
}

TEST(Catalogue, ExactTextRoundTripsEveryAttribute) {
  // A third, a tiny negative and a value with many digits test that the exact texts keep every bit
  // of a double.
  TPV pv = NewVariable();
  pv.ProcValue = 1.0 / 3;
  pv.SV = -2.5e-7;
  pv.LimitMax = 12345.678;
  TPV copy;
  InitVariable(copy);
  // Rows like Trajectory give "null" here, which the setter ignores, so the loop runs over every
  // row without throwing.
  for (const TAttrDef& row : AttrCatalogue()) {
    SetAttrText(copy, row.Name, GetAttrTextExact(pv, row.Name));
  }
  EXPECT_EQ(Snapshot(copy), Snapshot(pv));
  EXPECT_EQ(copy.ProcValue, 1.0 / 3);
}

}  // namespace
}  // namespace vantrel
