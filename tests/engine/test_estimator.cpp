// Estimators: table and formula estimators computing their outputs, and laboratory entries
// correcting the bias.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/estimator.h"
#include "expr/formula.h"
#include "model/tables.h"

namespace vantrel {
namespace {

// A processor with variables X, Y and Out (positions 1..3) and one estimator Out = 2 X - Y + 5.
class Estimator : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"X", "Y", "Out"}) {
      TPV& pv = proc.PVs[PVAdd(proc)];
      pv.name = name;
    }
    proc.PVs[1].CorrValue = 3;
    proc.PVs[1].SSvalue = 1;
    proc.PVs[2].CorrValue = 4;
    proc.PVs[2].SSvalue = 2;
    Out().innovation = 0.5;
    ef = &proc.EFs[EFAdd(proc)];
    AddTerm(1, 2);
    AddTerm(2, -1);
    ef->c = 5;
    ef->OutputOrder = Out().Order;
  }

  void AddTerm(int pos, double k) {
    const int i = ++ef->PVNum;
    ef->PVID[i] = pos;
    ef->PVorder[i] = proc.PVs[pos].Order;
    ef->K[i] = k;
  }
  TPV& Out() { return proc.PVs[3]; }

  // Marks the output so that any write shows.
  void Poison() {
    Out().CalcValue = Out().ProcValue = Out().CorrValue = Out().SSvalue = -99;
    ef->output = -99;
  }
  void ExpectOutputVariableUntouched() {
    EXPECT_EQ(Out().CalcValue, -99);
    EXPECT_EQ(Out().ProcValue, -99);
    EXPECT_EQ(Out().CorrValue, -99);
    EXPECT_EQ(Out().SSvalue, -99);
  }

  TProcessor proc;
  TEF* ef = nullptr;
};

TEST_F(Estimator, TableSumsTermsAndFreeTermIntoOutput) {
  // Ctrl only tells the optimizer which terms are manipulated; it never changes the value.
  ef->Ctrl[1] = 1;
  EFEvaluate(proc, *ef);
  EXPECT_DOUBLE_EQ(Out().CalcValue, 7);
  EXPECT_DOUBLE_EQ(Out().ProcValue, 7.5);
  EXPECT_DOUBLE_EQ(Out().CorrValue, 7.5);
  EXPECT_DOUBLE_EQ(Out().SSvalue, 5 + 2 * 1 - 2 + 0.5);
  EXPECT_DOUBLE_EQ(ef->output, 7);
  EXPECT_EQ(ef->outputID, 3);
}

TEST_F(Estimator, TermsFollowTheirVariablesAfterADeletion) {
  // A variable is inserted ahead by deleting and re-adding: positions shift, identities stay.
  proc.PVs.Remove(1);  // X is gone; Y is now at 1, Out at 2
  EFEvaluate(proc, *ef);
  TPV& out = proc.PVs[2];
  EXPECT_DOUBLE_EQ(out.CalcValue, 5 - 4);  // X contributes 0, Y still -1 * 4
  EXPECT_EQ(ef->outputID, 2);
  EXPECT_EQ(ef->PVID[1], 0);
  EXPECT_EQ(ef->PVID[2], 1);
}

// Without terms or without a checked formula nothing is written. Without an output variable
// the estimator's own output (archived and saved) is still the current value: 2 X - Y + 5,
// or 2 X + 1 by formula, 7 either way.
TEST_F(Estimator, WritesNothingOrOnlyItsOwnOutput) {
  struct Case {
    const char* what;
    void (*change)(TProcessor&, TEF&);
    double output;
  };
  const Case cases[] = {
      {"no terms", [](TProcessor&, TEF& e) { e.PVNum = 0; }, -99},
      {"formula not checked",
       [](TProcessor&, TEF& e) {
         e.typ = kEFFormula;
         e.formula.Source = "X";
         e.formula.Checked = false;
       },
       -99},
      {"no output", [](TProcessor&, TEF& e) { e.OutputOrder = 0; }, 7},
      {"output position without identity",
       [](TProcessor&, TEF& e) {
         e.OutputOrder = 0;
         e.outputID = 3;
       },
       7},
      {"output variable deleted", [](TProcessor& p, TEF&) { p.PVs.Remove(3); }, 7},
      {"formula without output",
       [](TProcessor& p, TEF& e) {
         e.typ = kEFFormula;
         e.formula.Source = "X*2+1";
         EXPECT_EQ(FormulaCheck(e.formula, p), "Проверка OK!");
         e.OutputOrder = 0;
       },
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    proc = TProcessor();
    SetUp();
    Poison();
    c.change(proc, *ef);
    EFEvaluate(proc, *ef);
    if (proc.PVN() == 3) ExpectOutputVariableUntouched();
    EXPECT_EQ(ef->output, c.output);
  }
}

TEST_F(Estimator, UnknownKindWritesZeroPlusBias) {
  ef->typ = 7;
  EFEvaluate(proc, *ef);
  EXPECT_DOUBLE_EQ(Out().CalcValue, 0);
  EXPECT_DOUBLE_EQ(Out().CorrValue, 0.5);
  EXPECT_DOUBLE_EQ(Out().SSvalue, 0.5);
}

TEST_F(Estimator, FormulaUsesCurrentAndSteadyValues) {
  ef->typ = kEFFormula;
  ef->formula.Source = "X*2-Y+5";
  ASSERT_EQ(FormulaCheck(ef->formula, proc), "Проверка OK!");
  EFEvaluate(proc, *ef);
  EXPECT_DOUBLE_EQ(Out().CalcValue, 7);
  EXPECT_DOUBLE_EQ(Out().ProcValue, 7.5);
  EXPECT_DOUBLE_EQ(Out().SSvalue, 5.5);
  EXPECT_DOUBLE_EQ(ef->output, 7);
}

// --- Laboratory entry -------------------------------------------------------------------------

class LabEntry : public Estimator {
 protected:
  void SetUp() override {
    Estimator::SetUp();
    Out().innovation = 0.2;
    Out().maxInnovationSize = 0.5;
    Out().LabHiLimit = 100;
    Out().LabLoLimit = 0;
    Out().LabUpdateTime = "0";
    Out().LabTime = "01.01.2022 00:00:01";
  }

  // A fake archive: answers `cell` and records what was asked.
  ArchiveLookup Archive(Result<std::string> cell) {
    return [this, cell](std::string_view d, std::string_view t, std::string_view col) {
      asked.push_back(std::string(d) + "|" + std::string(t) + "|" + std::string(col));
      return cell;
    };
  }
  LabEntryResult Enter(std::string_view value, Result<std::string> cell = std::string("9.4")) {
    return EFLabEntry(proc, *ef, 1, 2, {"12.03.2023", "9:05:07", value}, Archive(cell));
  }

  std::vector<std::string> asked;
};

TEST_F(LabEntry, CorrectsBiasAgainstArchiveAndLimitsIt) {
  const LabEntryResult r = Enter("10");
  EXPECT_EQ(r.outcome, LabEntryOutcome::Applied);
  EXPECT_TRUE(r.message.empty());
  EXPECT_DOUBLE_EQ(Out().innovation, 0.5);  // 0.2 + 10 - 9.4 = 0.8, limited
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0],
            "12.03.2023|9:05:07|App1.Processor2.PV" + std::to_string(Out().Order) + ".ProcValue");
  EXPECT_EQ(Out().LabTime, "12.03.2023 9:05:07");
  EXPECT_EQ(Out().LabUpdateTime, "12.03.2023 9:05:07");
  EXPECT_DOUBLE_EQ(Out().LabValue, 10);
  EXPECT_DOUBLE_EQ(Out().LabLastValue, 10);
  EXPECT_EQ(EFLabLabel(Out()), "12.03.2023 9:05:07 10");
}

TEST_F(LabEntry, SameReadingTwiceAppliesOnce) {
  Out().maxInnovationSize = 100;
  ASSERT_EQ(Enter("9,9").outcome, LabEntryOutcome::Applied);
  EXPECT_NEAR(Out().innovation, 0.7, 1e-12);
  EXPECT_EQ(Enter("9.9").outcome, LabEntryOutcome::AlreadyApplied);
  EXPECT_NEAR(Out().innovation, 0.7, 1e-12);
  EXPECT_EQ(asked.size(), 1u);
  // Another value at the same time is a new reading.
  EXPECT_EQ(Enter("9.6").outcome, LabEntryOutcome::Applied);
  EXPECT_NEAR(Out().innovation, 0.9, 1e-12);
}

TEST_F(LabEntry, RefusedEntriesChangeNothing) {
  struct Case {
    const char* value;
    Result<std::string> cell;
    LabEntryOutcome outcome;
    std::string message;
    bool asks;
  };
  const Case cases[] = {
      {"100.5", std::string("9.4"), LabEntryOutcome::OutOfLimits,
       std::string(kLabOutOfLimitsMessage), false},
      {"-0.1", std::string("9.4"), LabEntryOutcome::OutOfLimits,
       std::string(kLabOutOfLimitsMessage), false},
      {"10", std::string("NaN"), LabEntryOutcome::NotInArchive,
       std::string(kLabNotInArchiveMessage), true},
      // A column added after the row was written leaves an empty cell: no value, not zero.
      {"10", std::string(""), LabEntryOutcome::NotInArchive, std::string(kLabNotInArchiveMessage),
       true},
      {"10", std::string("NAN"), LabEntryOutcome::NotInArchive,
       std::string(kLabNotInArchiveMessage), true},
      {"10", Status::Error("archive unreadable"), LabEntryOutcome::LookupFailed,
       "archive unreadable", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    asked.clear();
    const LabEntryResult r = Enter(c.value, c.cell);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(asked.size(), c.asks ? 1u : 0u);
    EXPECT_DOUBLE_EQ(Out().innovation, 0.2);
    EXPECT_EQ(Out().LabUpdateTime, "0");
    EXPECT_DOUBLE_EQ(Out().LabLastValue, 0);
  }
}

TEST_F(LabEntry, LimitsAreInclusive) {
  Out().maxInnovationSize = 1000;
  EXPECT_EQ(Enter("0").outcome, LabEntryOutcome::Applied);
  EXPECT_EQ(Enter("100").outcome, LabEntryOutcome::Applied);
}

TEST_F(LabEntry, BadValueAndMissingOutputAreRefused) {
  const LabEntryResult bad = Enter(".");
  EXPECT_EQ(bad.outcome, LabEntryOutcome::BadValue);
  EXPECT_FALSE(bad.message.empty());
  for (const char* typo : {"abc", "", "9,5 %"}) {  // never a reading of 0 or a guess
    const LabEntryResult r = Enter(typo);
    EXPECT_EQ(r.outcome, LabEntryOutcome::BadValue) << typo;
    EXPECT_NE(r.message.find("\"Новые данные: значение\""), std::string::npos) << r.message;
  }
  ef->OutputOrder = 0;
  EXPECT_EQ(Enter("10").outcome, LabEntryOutcome::NoOutput);
  EXPECT_TRUE(asked.empty());
  EXPECT_DOUBLE_EQ(Out().innovation, 0.2);
}

}  // namespace
}  // namespace vantrel
