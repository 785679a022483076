// The undo and redo history of an open application: what a step takes back and repeats, how it
// is named, and the bytes it keeps.

#include "editing/edit_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "editing/app_file_names.h"
#include "editing/cascade.h"
#include "editing/rel_page.h"
#include "editing/unsaved.h"
#include "engine/matrix.h"
#include "engine/transfer.h"
#include "files/app_file.h"
#include "support/editing_fixture.h"

namespace vantrel {
namespace {

using testing_edit::EditFixture;

// V1..V5 (CV, MV, DV, CV, MV) in the first set, which the matrix follows: inputs V2, V5, V3;
// outputs V1, V4. The history has noted the application once.
struct HistoryFixture : EditFixture {
  HistoryFixture() {
    ws.CurItem = 1;
    TVarSet& set = proc().VSs[1];
    for (int v = 1; v <= 5; ++v) set.VarOrder[++set.VarN] = order(v);
    VSPrepare(proc(), set);
    TunBuild(tun(), proc(), 1);
    history.Note(app());
  }
  TTun& tun() { return proc().Tuns[1]; }
  std::string Bytes() { return AppFileBytes(app()); }
  // "OK" of the relation page on relation (i, j) as a transfer function of gain `k`.
  void StoreRelation(int i, int j, const std::string& k) {
    const std::optional<RelPageView> view = RelPageOpen(ws, i, j);
    ASSERT_TRUE(view);
    RelPageFields fields = view->fields;
    fields.kind = kTFTransfer;
    fields.k = k;
    ASSERT_EQ(EditRelPageOk(ws, view->cell, fields).kind, EditReply::Kind::None);
  }

  EditHistory history;
};

TEST(EditHistory, UndoBringsBackTheRelationRedoRepeatsIt) {
  HistoryFixture f;
  f.StoreRelation(1, 1, "2");
  f.history.Note(f.app());
  const std::string first = f.Bytes();
  f.StoreRelation(1, 1, "5");
  f.history.Note(f.app());
  const std::string second = f.Bytes();
  EXPECT_EQ(f.history.UndoName(f.app()), "изменение связи V2 → V1");
  EXPECT_EQ(f.history.RedoName(f.app()), "");

  TApp* const where = &f.app();
  ASSERT_TRUE(f.history.Undo(f.ws, f.app()));
  EXPECT_EQ(&f.app(), where);  // the application keeps its place and its serial
  EXPECT_EQ(f.tun().TF(1, 1).k, 2);
  EXPECT_EQ(f.Bytes(), first);
  EXPECT_EQ(f.history.RedoName(f.app()), "изменение связи V2 → V1");
  ASSERT_TRUE(f.history.Redo(f.ws, f.app()));
  EXPECT_EQ(f.tun().TF(1, 1).k, 5);
  EXPECT_EQ(f.Bytes(), second);

  // Back past the first relation: the cell is empty again, as before any step.
  ASSERT_TRUE(f.history.Undo(f.ws, f.app()));
  ASSERT_TRUE(f.history.Undo(f.ws, f.app()));
  EXPECT_EQ(f.tun().TF(1, 1).typ, kTFNone);
  EXPECT_EQ(f.history.UndoName(f.app()), "");
  ASSERT_TRUE(f.history.Undo(f.ws, f.app()));  // nothing more to take back
  EXPECT_EQ(f.tun().TF(1, 1).typ, kTFNone);
}

// Each edit is noted as one step with its name; undoing it gives back the bytes before it, and
// redoing it the bytes after it.
struct NamedEdit {
  const char* label;
  std::function<void(HistoryFixture&)> edit;
  const char* name;
};

void PrintTo(const NamedEdit& edit, std::ostream* os) {
  *os << edit.label;
}

class EditHistoryNames : public ::testing::TestWithParam<NamedEdit> {};

// The step is named after what changed and goes both ways.
TEST_P(EditHistoryNames, NamedAndGoesBothWays) {
  HistoryFixture f;
  const std::string before = f.Bytes();
  GetParam().edit(f);
  f.history.Note(f.app());
  const std::string after = f.Bytes();
  ASSERT_NE(before, after);
  EXPECT_EQ(f.history.UndoName(f.app()), GetParam().name);
  ASSERT_TRUE(f.history.Undo(f.ws, f.app()));
  EXPECT_EQ(f.Bytes(), before);
  ASSERT_TRUE(f.history.Redo(f.ws, f.app()));
  EXPECT_EQ(f.Bytes(), after);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditHistoryNames,
    ::testing::Values(
        NamedEdit{"VariableLimit", [](HistoryFixture& f) { f.proc().PVs[4].ControlMax = 80; },
                  "изменение переменной V4"},
        NamedEdit{"VariableAdded",
                  [](HistoryFixture& f) { f.proc().PVs[PVAdd(f.proc())].name = "TI301"; },
                  "добавление переменной TI301"},
        NamedEdit{"VariableDeleted", [](HistoryFixture& f) { PVDeleteCascade(f.app(), 1, 3); },
                  "удаление переменной V3"},
        NamedEdit{"SetAdded", [](HistoryFixture& f) { f.proc().VSs[VSAdd(f.proc())].name = "Б"; },
                  "добавление набора Б"},
        NamedEdit{"MatrixRenamed", [](HistoryFixture& f) { f.tun().name = "Печь"; },
                  "изменение конфигурации Печь"},
        // The gain of the optimizer moves with the relation: still one relation.
        NamedEdit{"RelationAndItsGain",
                  [](HistoryFixture& f) {
                    f.tun().TF(2, 2).k = 3;
                    f.tun().Kmodel(2, 2) = 3;
                  },
                  "изменение связи V5 → V4"},
        NamedEdit{"TwoRelations",
                  [](HistoryFixture& f) {
                    f.tun().TF(1, 1).k = 3;
                    f.tun().TF(3, 2).k = 4;
                  },
                  "изменение конфигурации Конфигурация"},
        NamedEdit{"ProcessorAndVariable",
                  [](HistoryFixture& f) {
                    f.proc().comment = "печь";
                    f.proc().PVs[1].comment = "t";
                  },
                  "изменение процессора Процессор 1"},
        NamedEdit{"ProcessorAdded",
                  [](HistoryFixture& f) { f.app().Procs[ProcAddFull(f.app())].name = "Колонна"; },
                  "добавление процессора Колонна"},
        NamedEdit{"AppRenamed", [](HistoryFixture& f) { f.app().name = "Установка"; },
                  "изменение приложения Установка"},
        NamedEdit{"Run",
                  [](HistoryFixture& f) {
                    f.app().CurTime = 12;
                    f.proc().PVs[1].ProcValue = 4;
                  },
                  "расчёт приложения Приложение 1"}),
    [](const ::testing::TestParamInfo<NamedEdit>& info) { return std::string(info.param.label); });

TEST(EditHistory, ANewStepDropsWhatThereWasToRedo) {
  HistoryFixture f;
  f.proc().PVs[1].ControlMax = 10;
  f.history.Note(f.app());
  ASSERT_TRUE(f.history.Undo(f.ws, f.app()));
  EXPECT_NE(f.history.RedoName(f.app()), "");
  f.proc().PVs[2].ControlMax = 20;
  f.history.Note(f.app());
  EXPECT_EQ(f.history.RedoName(f.app()), "");
  EXPECT_EQ(f.history.UndoName(f.app()), "изменение переменной V2");
}

TEST(EditHistory, AChangeNotNotedYetIsWhatUndoTakesBack) {
  HistoryFixture f;
  const double was = f.proc().PVs[1].ControlMax;
  f.proc().PVs[1].ControlMax = was + 10;
  ASSERT_TRUE(f.history.Undo(f.ws, f.app()));
  EXPECT_EQ(f.proc().PVs[1].ControlMax, was);
  EXPECT_EQ(f.history.RedoName(f.app()), "изменение переменной V1");
}

TEST(EditHistory, UndoingBackToTheSavedStateLeavesItUnchanged) {
  HistoryFixture f;
  SavedStates saved;
  saved.Remember(f.app());
  f.proc().PVs[1].ControlMax = 10;
  EXPECT_TRUE(saved.Changed(f.app(), f.history.Note(f.app())));
  saved.Remember(f.app());  // a save keeps the history
  ASSERT_TRUE(f.history.Undo(f.ws, f.app()));
  EXPECT_TRUE(saved.Changed(f.app(), f.history.Note(f.app())));
  ASSERT_TRUE(f.history.Redo(f.ws, f.app()));
  EXPECT_FALSE(saved.Changed(f.app(), f.history.Note(f.app())));
}

// Nothing is noted or taken back while the application runs.
TEST(EditHistory, NothingNotedOrUndoneWhileRunning) {
  HistoryFixture f;
  f.proc().PVs[1].ControlMax = 10;
  f.history.Note(f.app());
  f.proc().running = true;
  f.app().GoApp = true;
  f.app().CurTime = 5;
  f.history.Note(f.app());
  EXPECT_EQ(f.history.UndoName(f.app()), "изменение переменной V1");
  const Status refused = f.history.Undo(f.ws, f.app());
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.message(), kStopAppMessage);
  EXPECT_EQ(f.proc().PVs[1].ControlMax, 10);

  // Once it stops, what the run changed is one step.
  f.proc().running = false;
  f.app().GoApp = false;
  f.history.Note(f.app());
  EXPECT_EQ(f.history.UndoName(f.app()), "расчёт приложения Приложение 1");
}

TEST(EditHistory, KeepsTheLastStepsOfEachOpenApplication) {
  HistoryFixture f;
  EditAddApp(f.ws);
  TApp& other = f.ws.Apps[2];
  f.history.Note(other);
  for (size_t i = 1; i <= EditHistory::kDepth + 5; ++i) {
    f.proc().PVs[1].ControlMax = static_cast<double>(i);  // the fixture's limit is 1000
    f.history.Note(f.app());
  }
  EXPECT_EQ(f.history.UndoName(other), "");  // each application has its own steps
  size_t steps = 0;
  while (!f.history.UndoName(f.app()).empty()) {
    ASSERT_TRUE(f.history.Undo(f.ws, f.app()));
    ++steps;
  }
  EXPECT_EQ(steps, EditHistory::kDepth);
  EXPECT_EQ(f.proc().PVs[1].ControlMax, 5);

  const uint64_t closed = other.Serial;
  AppDelete(f.ws, 2);
  f.history.Keep(f.ws);
  TApp probe;
  probe.Serial = closed;
  EXPECT_EQ(f.history.Bytes(probe), 0u);
  EXPECT_GT(f.history.Bytes(f.app()), 0u);
}

// Steps keep only the bytes that changed and refuse to apply to other bytes.
TEST(AppTextDiff, KeepsChangedBytesRefusesOthers) {
  HistoryFixture f;
  const std::string before = f.Bytes();
  f.tun().TF(1, 1).k = 3;
  f.tun().TF(3, 2).k = 4;
  const std::string after = f.Bytes();
  const std::optional<TextChange> change = CompareAppBytes(before, after, f.app());
  ASSERT_TRUE(change);
  ASSERT_EQ(change->hunks.size(), 2u);
  EXPECT_LT(change->Bytes(), 400u);
  EXPECT_EQ(ApplyForward(before, *change), after);
  EXPECT_EQ(ApplyBack(after, *change), before);
  EXPECT_FALSE(ApplyForward(after, *change));
  EXPECT_FALSE(ApplyBack(before, *change));
  EXPECT_FALSE(CompareAppBytes(before, before, f.app()));
}

}  // namespace
}  // namespace vantrel
