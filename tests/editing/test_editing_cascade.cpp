// Deleting a variable: every reference (sets, matrices, estimator terms) follows its variable;
// removing matrix rows and estimator terms.

#include <gtest/gtest.h>

#include "editing/cascade.h"
#include "editing/var_page.h"
#include "engine/tun_edit.h"
#include "support/editing_fixture.h"

namespace vantrel {
namespace {

using testing_edit::EditFixture;

// Deleting V3 of V1..V5 (roles CV, MV, DV, CV, MV) with every kind of reference to each of them.
class VariableDeletion : public ::testing::Test {
 protected:
  void SetUp() override {
    TProcessor& p = f.proc();
    for (int v = 1; v <= 5; ++v) o[v] = f.order(v);

    TVarSet& all = p.VSs[1];
    all.VarN = 5;
    for (int v = 1; v <= 5; ++v) all.VarOrder[v] = o[v];
    all.Essential[4] = 1;  // V4
    VSPrepare(p, all);
    TVarSet& pair = p.VSs[VSAdd(p)];
    pair.VarN = 2;
    pair.VarOrder[1] = o[3];
    pair.VarOrder[2] = o[5];
    VSPrepare(p, pair);

    // Inputs V2, V3, V5; outputs V1, V3, V4. Relation (i, j) carries the gain 10 i + j.
    TTun& tun = p.Tuns[1];
    const int in[] = {0, 2, 3, 5};
    const int out[] = {0, 1, 3, 4};
    tun.Resize(3, 3);
    for (int i = 1; i <= 3; ++i) {
      tun.HVID[i] = in[i];
      tun.HVOrder[i] = o[in[i]];
      tun.T[i] = i;
      tun.MVTF[i - 1].k = i;
      tun.K0[i] = i;  // per output
      tun.VVID[i] = out[i];
      tun.VVOrder[i] = o[out[i]];
      for (int j = 1; j <= 3; ++j) {
        TTF& tf = tun.TF(i, j);
        tf.typ = 1;
        tf.k = 10 * i + j;
        tf.inputID = in[i];
        tf.inputOrder = o[in[i]];
        tf.outputID = out[j];
        tf.OutputOrder = o[out[j]];
        tun.Ctrl(i, j) = 1;
        tun.Kmodel(i, j) = 10 * i + j;
      }
    }
    // Algebraic relations: V2 -> V1 reads V4; V5 -> V4 reads V3.
    tun.TF(1, 1).typ = 5;
    tun.TF(1, 1).expression.Source = "V4*2";
    tun.TF(3, 3).typ = 5;
    tun.TF(3, 3).expression.Source = "V3+1";
    tun.MVN = 2;
    tun.MVI[1] = 1;
    tun.MVI[2] = 3;
    tun.DVN = 1;
    tun.DVI[1] = 2;
    tun.CVN = 3;
    for (int j = 1; j <= 3; ++j) tun.CVI[j] = j;
    tun.regLinks.push_back({1, 3, o[1], o[3], 1.0, 1, 1});  // MV V3
    tun.regLinks.push_back({4, 5, o[4], o[5], 2.0, 2, 1});  // CV V4, MV V5

    // A table estimator naming V3 twice, and a formula estimator writing into V3.
    TEF& table = p.EFs[EFAdd(p)];
    const int terms[] = {3, 1, 3, 4};
    for (int t = 1; t <= 4; ++t) {
      table.PVID[t] = terms[t - 1];
      table.PVorder[t] = o[terms[t - 1]];
      table.K[t] = t;
      table.Ctrl[t] = static_cast<uint8_t>(t);
    }
    table.PVNum = 4;
    table.outputID = 5;
    table.OutputOrder = o[5];
    TEF& formula = p.EFs[EFAdd(p)];
    formula.typ = 2;
    formula.formula.Source = "V5*2";
    formula.outputID = 3;
    formula.OutputOrder = o[3];

    for (int v : {2, 3, 4, 4, 5}) {
      TLink& link = p.Links[LinkAdd(p)];
      link.VarID = v;
      link.VarOrder = o[v];
      link.Tag = "tag" + std::to_string(v);
    }
    for (int v : {3, 4}) {
      TWDLink& wd = p.WDLinks[WDAdd(p)];
      wd.VarID = v;
      wd.VarOrder = o[v];
    }
    XlsDescriptor& xls = p.xls;
    const int bind[][3] = {{3, 1, o[3]}, {4, 2, o[4]}, {-1, 3, -1}, {5, 4, o[5]}};
    for (const auto& b : bind) {
      ++xls.XLSvarColN;
      xls.XLSID[xls.XLSvarColN] = b[0];
      xls.XLStablI[xls.XLSvarColN] = b[1];
      xls.XLSOrder[xls.XLSvarColN] = b[2];
    }

    // A second processor reading V4, V3 and (by position only) V5 of the first, and W2 of its own.
    EditAddProc(f.ws);
    TProcessor& q = f.app().Procs[2];
    for (int w = 0; w < 2; ++w) PVAdd(q);
    const int reads[][3] = {
        {p.Order, 4, o[4]}, {p.Order, 3, o[3]}, {p.Order, 5, 0}, {q.Order, 2, q.PVs[2].Order}};
    for (const auto& r : reads) {
      TLink& link = q.Links[LinkAdd(q)];
      link.LinkDir = 2;
      link.VarID = 1;
      link.ServerID = r[0];
      link.InputVarID = r[1];
      link.InputVarOrder = r[2];
    }
    f.ws.CurProc = 1;
  }

  EditFixture f;
  int o[6] = {};
};

TEST_F(VariableDeletion, EveryReferenceFollowsItsVariable) {
  f.ws.CurVar = 3;
  EditDeleteVariableApply(f.ws);
  TProcessor& p = f.proc();

  ASSERT_EQ(p.PVN(), 4);
  EXPECT_EQ(p.PVs[3].name, "V4");
  EXPECT_EQ(p.PVs[4].name, "V5");

  // Sets: members renumbered, role lists too, Essential stays with V4.
  const TVarSet& all = p.VSs[1];
  ASSERT_EQ(all.VarN, 4);
  const int allIds[] = {1, 2, 3, 4};
  for (int m = 1; m <= 4; ++m) EXPECT_EQ(all.VarID[m], allIds[m - 1]) << m;
  EXPECT_EQ(all.Essential[3], 1);
  EXPECT_EQ(all.CVN, 2);
  EXPECT_EQ(all.CV[2], 3);
  EXPECT_EQ(all.MVN, 2);
  EXPECT_EQ(all.MV[2], 4);
  EXPECT_EQ(all.DVN, 0);
  const TVarSet& pair = p.VSs[2];
  ASSERT_EQ(pair.VarN, 1);
  EXPECT_EQ(pair.VarID[1], 4);
  EXPECT_EQ(pair.VarOrder[1], o[5]);

  // Matrix: row 2 and column 2 gone, the rest moved up and renumbered.
  const TTun& tun = p.Tuns[1];
  ASSERT_EQ(tun.HVN(), 2);
  ASSERT_EQ(tun.VVN(), 2);
  EXPECT_EQ(tun.HVID[1], 2);
  EXPECT_EQ(tun.HVID[2], 4);
  EXPECT_EQ(tun.HVOrder[2], o[5]);
  EXPECT_EQ(tun.HVID[3], 0);
  EXPECT_EQ(tun.VVID[1], 1);
  EXPECT_EQ(tun.VVID[2], 3);
  EXPECT_EQ(tun.T[2], 3);
  EXPECT_EQ(tun.T[3], 0);
  EXPECT_EQ(tun.MVTF[1].k, 3);
  EXPECT_EQ(tun.K0[2], 3);
  const double gains[2][2] = {{11, 13}, {31, 33}};
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 2; ++j) {
      EXPECT_EQ(tun.Kmodel(i, j), gains[i - 1][j - 1]) << i << "," << j;
      EXPECT_EQ(tun.TF(i, j).inputID, tun.HVID[i]);
      EXPECT_EQ(tun.TF(i, j).outputID, tun.VVID[j]);
    }
  }
  EXPECT_EQ(tun.TF(1, 2).k, 13);
  EXPECT_EQ(tun.MVN, 2);
  EXPECT_EQ(tun.MVI[1], 1);
  EXPECT_EQ(tun.MVI[2], 2);
  EXPECT_EQ(tun.DVN, 0);
  EXPECT_EQ(tun.CVN, 2);
  EXPECT_EQ(tun.CVI[2], 2);
  ASSERT_EQ(tun.regLinks.size(), 1u);
  EXPECT_EQ(tun.regLinks[0].CVID, 3);
  EXPECT_EQ(tun.regLinks[0].MVID, 4);
  // Formulas are bound again: V4 is found at its new place, V3 is missing.
  EXPECT_TRUE(tun.TF(1, 1).expression.Checked);
  ASSERT_EQ(tun.TF(1, 1).expression.Count, 1);
  EXPECT_EQ(tun.TF(1, 1).expression.VarIndex[1], 3);
  EXPECT_FALSE(tun.TF(2, 2).expression.Checked);

  // Estimators: the last V3 term goes; the earlier one names nothing; outputs follow.
  const TEF& table = p.EFs[1];
  ASSERT_EQ(table.PVNum, 3);
  const int ids[] = {0, 1, 3};
  const double ks[] = {1, 2, 4};
  for (int t = 1; t <= 3; ++t) {
    EXPECT_EQ(table.PVID[t], ids[t - 1]) << t;
    EXPECT_EQ(table.K[t], ks[t - 1]) << t;
  }
  EXPECT_EQ(table.Ctrl[3], 4);
  EXPECT_EQ(table.outputID, 4);
  const TEF& formula = p.EFs[2];
  EXPECT_EQ(formula.outputID, 0);  // its output is gone: it writes into nothing
  EXPECT_TRUE(formula.formula.Checked);
  EXPECT_EQ(formula.formula.VarIndex[1], 4);

  // Links and watchdogs of V3 are deleted; those of V4 survive at its new position.
  ASSERT_EQ(p.LinkN(), 4);
  const int linkIds[] = {2, 3, 3, 4};
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(p.Links[k].VarID, linkIds[k - 1]) << k;
  EXPECT_EQ(p.Links[2].Tag, "tag4");
  ASSERT_EQ(p.WDNum(), 1);
  EXPECT_EQ(p.WDLinks[1].VarID, 3);

  // Excel bindings: V3's goes, V4 and V5 renumbered, a pending new variable stays pending.
  const XlsDescriptor& xls = p.xls;
  ASSERT_EQ(xls.XLSvarColN, 3);
  const int xlsIds[] = {3, -1, 4};
  const int columns[] = {2, 3, 4};
  for (int b = 1; b <= 3; ++b) {
    EXPECT_EQ(xls.XLSID[b], xlsIds[b - 1]) << b;
    EXPECT_EQ(xls.XLStablI[b], columns[b - 1]) << b;
  }

  // Links of the other processor into this one follow the variables they read.
  const TProcessor& q = f.app().Procs[2];
  EXPECT_EQ(q.Links[1].InputVarID, 3);
  EXPECT_EQ(q.Links[2].InputVarID, 0);
  EXPECT_EQ(q.Links[3].InputVarID, 4);
  EXPECT_EQ(q.Links[3].InputVarOrder, o[5]);
  EXPECT_EQ(q.Links[4].InputVarID, 2);  // reads its own processor: untouched
}

TEST(TunEdit, RemovingARowThenAddingOneGivesAFreshRow) {
  TTun tun;
  tun.Resize(2, 1);
  tun.HVID[1] = 7;
  tun.HVID[2] = 8;
  tun.T[2] = 5;
  tun.MVTF[1].denum = "5 1";
  tun.TF(2, 1).k = 4;
  tun.Ctrl(2, 1) = 2;
  TunRemoveInput(tun, 1);
  ASSERT_EQ(tun.HVN(), 1);
  EXPECT_EQ(tun.HVID[1], 8);
  EXPECT_EQ(tun.T[1], 5);
  EXPECT_EQ(tun.MVTF[0].denum, "5 1");
  EXPECT_EQ(tun.Ctrl(1, 1), 2);
  tun.Resize(2, 1);
  EXPECT_EQ(tun.HVID[2], 0);
  EXPECT_EQ(tun.T[2], 0);
  EXPECT_EQ(tun.MVTF[1].denum, "1");
  EXPECT_EQ(tun.Ctrl(2, 1), 0);
  EXPECT_EQ(tun.TF(2, 1).k, 0);

  TunRemoveInput(tun, 3);  // outside the matrix: nothing
  TunRemoveOutput(tun, 0);
  EXPECT_EQ(tun.HVN(), 2);
  EXPECT_EQ(tun.VVN(), 1);
}

TEST(EFEdit, RemovingATermKeepsTheLaterTermsTogether) {
  TEF ef;
  const int vars[] = {11, 12, 13};
  for (int t = 1; t <= 3; ++t) {
    ef.PVID[t] = vars[t - 1];
    ef.PVorder[t] = 100 + vars[t - 1];
    ef.K[t] = 0.5 * t;
    ef.Ctrl[t] = static_cast<uint8_t>(t);
  }
  ef.PVNum = 3;
  EFRemoveTerm(ef, 2);
  ASSERT_EQ(ef.PVNum, 2);
  EXPECT_EQ(ef.PVID[2], 13);
  EXPECT_EQ(ef.PVorder[2], 113);
  EXPECT_EQ(ef.K[2], 1.5);
  EXPECT_EQ(ef.Ctrl[2], 3);
  EXPECT_EQ(ef.PVID[3], 0);  // the vacated slot is a new term's
  EXPECT_EQ(ef.K[3], 1);
  EXPECT_EQ(ef.Ctrl[3], 0);
  EFRemoveTerm(ef, 3);
  EXPECT_EQ(ef.PVNum, 2);
}

}  // namespace
}  // namespace vantrel
