// Watchdogs: their grids, the watchdog dialogs' opening and applying, and deleting one.

#include "editing/watchdogs.h"

#include <gtest/gtest.h>

#include <functional>

#include "editing/cascade.h"
#include "editing/tree_commands.h"
#include "model/enums.h"
#include "model/tables.h"
#include "model/text.h"
#include "support/editing_fixture.h"

namespace vantrel {
namespace {

using testing_edit::EditFixture;
using Kind = EditReply::Kind;

// V1..V5 with roles CV, MV, DV, CV, MV; two sources; links of V2 (two) and V4, none of V5.
struct WatchdogFixture : EditFixture {
  // Sources take positions 1 and 2 in the order added, which the dialogs show as list positions 0
  // and 1 by alias.
  WatchdogFixture() {
    AddSource("OPC.Sim.1", "Sim");
    AddSource("OPC.Plant.1", "Plant");
    AddLink(2, "FIC100.OUT");
    AddLink(4, "TI200.PV");
    AddLink(2, "FIC101.OUT");  // the last link of V2 gives its default tags
  }
  void AddSource(const std::string& name, const std::string& alias) {
    TServer& s = proc().Servers[ServerAdd(proc())];
    s.name = name;
    s.alias = alias;
  }
  // A link names its variable both by id and by the order the fixture assigns it.
  void AddLink(int var, const std::string& tag) {
    TLink& l = proc().Links[LinkAdd(proc())];
    l.VarID = var;
    l.VarOrder = order(var);
    l.Tag = tag;
  }
  // The defaults are source 1 and action 0; the returned reference lets a test set tags on the new
  // watchdog.
  TWDLink& AddWatchdog(int var, int server = 1, uint8_t action = 0) {
    TWDLink& wd = proc().WDLinks[WDAdd(proc())];
    wd.VarID = var;
    wd.VarOrder = order(var);
    wd.ServerID = server;
    wd.Action = action;
    return wd;
  }
  // One MV grid row as texts, so a whole row is compared at once.
  std::vector<std::string> Row(int row, int columns = 6) {
    std::vector<std::string> texts;
    for (int c = 0; c < columns; ++c) texts.push_back(MVWatchdogCell(proc(), row, c).text);
    return texts;
  }
};

std::vector<std::string> Names(const WatchdogForm& form) {
  std::vector<std::string> names;
  for (const WatchdogCandidate& c : form.variables) names.push_back(c.name);
  return names;
}

// Columns are the source name (not its alias), variable name, comment, status tag, mode tag and
// action text; action codes 0..3 have names and any other code, such as 7, shows "-". Clearing the
// table each time keeps the new watchdog in row 1.
TEST(WatchdogGrids, MVGridShowsOneRowPerWatchdogWithItsActionText) {
  WatchdogFixture f;
  f.proc().PVs[2].comment = "Расход";
  struct Case {
    uint8_t action;
    const char* text;
  };
  for (const Case c : {Case{0, "Ignore"}, Case{1, "ShedMV"}, Case{2, "ShedController"},
                       Case{3, "ShedOS"}, Case{7, "-"}}) {
    f.proc().WDLinks.Clear();
    TWDLink& wd = f.AddWatchdog(2, 2, c.action);
    wd.Tag = "FIC101.OUT.WD";
    wd.TagReqMode = "FIC101.OUT.ReqMode";
    EXPECT_EQ(f.Row(1), (std::vector<std::string>{"OPC.Plant.1", "V2", "Расход", "FIC101.OUT.WD",
                                                  "FIC101.OUT.ReqMode", c.text}))
        << int(c.action);
  }
  // The grid always has the header row plus one row per watchdog.
  EXPECT_EQ(MVWatchdogRows(f.proc()), 2);
  const GridCell header = MVWatchdogCell(f.proc(), 0, 3);
  EXPECT_EQ(header.text, "Адрес тэга статуса");
  EXPECT_EQ(header.background, kColourWatchdogHeader);
  EXPECT_EQ(MVWatchdogCell(f.proc(), 1, 0).background, kColourWhite);
}

// An empty table still shows one blank row; ids that name no variable or source leave blank cells,
// while action 0 still shows its text.
TEST(WatchdogGrids, StalePositionsAndAnEmptyTableShowNothing) {
  WatchdogFixture f;
  EXPECT_EQ(MVWatchdogRows(f.proc()), 2);  // the header and one empty row
  EXPECT_EQ(f.Row(1), std::vector<std::string>(6));
  f.AddWatchdog(40, 9);  // positions that name nothing, as a damaged file may hold
  f.AddWatchdog(-1, -3);
  EXPECT_EQ(MVWatchdogRows(f.proc()), 3);
  for (int row : {1, 2}) {
    EXPECT_EQ(f.Row(row), (std::vector<std::string>{"", "", "", "", "", "Ignore"})) << row;
  }
  // Rows past the watchdogs and columns past 5 give a default cell.
  EXPECT_EQ(MVWatchdogCell(f.proc(), 3, 0), GridCell{});  // beyond the grid
  EXPECT_EQ(MVWatchdogCell(f.proc(), 1, 6), GridCell{});
}

// The processor row shows the source by alias, unlike the MV grid, and the waiting time with four
// significant digits, 1234.567 as "1235"; a source id of 0, past the end or negative shows blank.
TEST(WatchdogGrids, ProcessorGridShowsTheHeartbeat) {
  WatchdogFixture f;
  f.proc().IsAliveTag = "APC.IsAlive";
  f.proc().ItIsAliveTag = "DCS.ItIsAlive";
  f.proc().AliveTime = 1234.567;
  struct Case {
    int server;
    const char* source;
  };
  for (const Case c : {Case{2, "Plant"}, Case{0, ""}, Case{3, ""}, Case{-1, ""}}) {
    f.proc().WDServerID = c.server;
    std::vector<std::string> row;
    for (int col = 0; col < 4; ++col) row.push_back(ProcWatchdogCell(f.proc(), 1, col).text);
    EXPECT_EQ(row, (std::vector<std::string>{c.source, "APC.IsAlive", "DCS.ItIsAlive", "1235"}))
        << c.server;
  }
  EXPECT_EQ(ProcWatchdogCell(f.proc(), 0, 0).text, "Источник");
  EXPECT_EQ(ProcWatchdogCell(f.proc(), 0, 3).background, kColourWatchdogHeader);
  EXPECT_EQ(ProcWatchdogCell(f.proc(), 2, 0), GridCell{});
}

// Each case sets up one refusal: the form is withheld with a notice; the sources case opens in
// edit mode on a row holding no watchdog, so that check comes before the row is looked up.
TEST(WatchdogDialog, RefusesToOpenWithAWarning) {
  struct Case {
    const char* what;
    std::function<void(WatchdogFixture&)> setUp;
    bool edit;
    const char* message;
  };
  const Case cases[] = {
      {"no variables", [](WatchdogFixture& f) { f.proc().PVs.Clear(); }, false,
       "Сначала необходимо добавить переменные в процессор"},
      {"no sources", [](WatchdogFixture& f) { f.proc().Servers.Clear(); }, true,
       "Сначала необходимо добавить источники"},
      {"no MV has a link", [](WatchdogFixture& f) { f.proc().PVs[2].role = kRoleCV; }, false,
       "Нет переменных MV в списке связей"},
      {"every linked MV watched", [](WatchdogFixture& f) { f.AddWatchdog(2); }, false,
       "Сторож есть по всем MV"},
      {"thirty watchdogs",
       [](WatchdogFixture& f) {
         // V1 becomes a linked MV and V5 stops being one, so V1 and V2 stay unwatched and only the
         // count limit can refuse; the watchdogs go on V3.
         f.proc().PVs[5].role = kRoleCV;
         f.AddLink(1, "X");
         f.proc().PVs[1].role = kRoleMV;
         for (int i = 0; i < kMaxWDLinks; ++i) f.AddWatchdog(3);
       },
       false, kWatchdogsFullMessage.data()},
  };
  for (const Case& c : cases) {
    WatchdogFixture f;
    c.setUp(f);
    const WatchdogOpen open = OpenWatchdogDialog(f.ws, c.edit, 1);
    EXPECT_FALSE(open.form) << c.what;
    EXPECT_EQ(open.reply.kind, Kind::Notice) << c.what;
    EXPECT_EQ(open.reply.text, c.message) << c.what;
  }
}

// Add mode offers MVs that have a link and no watchdog, in variable order, with the sources by
// alias and nothing chosen yet.
TEST(WatchdogDialog, AddModeOffersTheLinkedMVsWithoutAWatchdog) {
  WatchdogFixture f;
  f.AddLink(5, "FIC105.OUT");
  f.proc().PVs[1].role = kRoleMV;  // an MV without a link is not offered
  WatchdogOpen open = OpenWatchdogDialog(f.ws, false, 0);
  ASSERT_TRUE(open.form);
  EXPECT_EQ(Names(*open.form), (std::vector<std::string>{"V2", "V5"}));
  EXPECT_EQ(open.form->sources, (std::vector<std::string>{"Sim", "Plant"}));
  EXPECT_EQ(open.form->source, -1);
  EXPECT_EQ(open.form->action, 0);
  EXPECT_EQ(open.form->tag, "");
  EXPECT_EQ(open.form->variableText, "");

  // Once V2 is watched it drops from the candidates.
  f.AddWatchdog(2);
  open = OpenWatchdogDialog(f.ws, false, 0);
  ASSERT_TRUE(open.form);
  EXPECT_EQ(Names(*open.form), (std::vector<std::string>{"V5"}));

  // The tags proposed come from the variable's last link.
  const auto tags = WatchdogDefaultTags(*OpenWatchdogDialog(f.ws, false, 0).form, 0);
  ASSERT_TRUE(tags);
  // V5's only link is FIC105.OUT, which gains ".WD" and ".ReqMode"; candidate indexes outside the
  // list propose nothing.
  EXPECT_EQ(tags->tag, "FIC105.OUT.WD");
  EXPECT_EQ(tags->tagReqMode, "FIC105.OUT.ReqMode");
  EXPECT_FALSE(WatchdogDefaultTags(*open.form, -1));
  EXPECT_FALSE(WatchdogDefaultTags(*open.form, 1));
}

// V2 has two links, FIC100.OUT then FIC101.OUT, and the proposal uses the later one.
TEST(WatchdogDialog, DefaultTagsOfTheLastLink) {
  WatchdogFixture f;
  const WatchdogOpen open = OpenWatchdogDialog(f.ws, false, 0);
  ASSERT_TRUE(open.form);
  const auto tags = WatchdogDefaultTags(*open.form, 0);
  ASSERT_TRUE(tags);
  EXPECT_EQ(tags->tag, "FIC101.OUT.WD");
  EXPECT_EQ(tags->tagReqMode, "FIC101.OUT.ReqMode");
}

// Edit mode lists no candidates and shows the watchdog's variable as text, its source as a list
// position (ServerID 2 gives 1) and its action as a list position.
TEST(WatchdogDialog, EditModeShowsTheSelectedWatchdog) {
  WatchdogFixture f;
  f.AddWatchdog(2, 2, 2);  // every linked MV is watched: editing still opens
  TWDLink& wd = f.proc().WDLinks[1];
  wd.Tag = "A.WD";
  wd.TagReqMode = "A.ReqMode";
  WatchdogOpen open = OpenWatchdogDialog(f.ws, true, 1);
  ASSERT_TRUE(open.form);
  EXPECT_TRUE(open.form->edit);
  EXPECT_TRUE(open.form->variables.empty());
  EXPECT_EQ(open.form->variableText, "V2");
  EXPECT_EQ(open.form->source, 1);
  EXPECT_EQ(open.form->tag, "A.WD");
  EXPECT_EQ(open.form->tagReqMode, "A.ReqMode");
  EXPECT_EQ(open.form->action, 2);

  // Codes the list does not offer, and positions that name nothing, select nothing.
  wd.Action = kWDShedOS;
  wd.ServerID = 7;
  open = OpenWatchdogDialog(f.ws, true, 1);
  ASSERT_TRUE(open.form);
  EXPECT_EQ(open.form->action, -1);
  EXPECT_EQ(open.form->source, -1);

  // Row 0 is the header and row 2 holds no watchdog, so the dialog stays shut without any message.
  for (int row : {0, 2}) {
    open = OpenWatchdogDialog(f.ws, true, row);
    EXPECT_FALSE(open.form) << row;
    EXPECT_EQ(open.reply.kind, Kind::None) << row;
  }
}

// Apply's choice reads as variable index, source index, tag, mode tag and action: candidate 0 is
// V2, source index 1 stores ServerID 2, and the 300-character tag is cut to 255.
TEST(WatchdogDialog, ApplyAddsAndEdits) {
  WatchdogFixture f;
  const WatchdogForm add = *OpenWatchdogDialog(f.ws, false, 0).form;
  const std::string longTag(300, 'T');
  TargetRun run = ApplyWatchdogDialog(f.ws, add, {0, 1, longTag, "R", 1});
  EXPECT_EQ(run.state, TargetState::Ok);
  EXPECT_EQ(run.reply.kind, Kind::None);
  ASSERT_EQ(f.proc().WDNum(), 1);
  const TWDLink& wd = f.proc().WDLinks[1];
  EXPECT_EQ(wd.VarID, 2);
  EXPECT_EQ(wd.VarOrder, f.order(2));
  EXPECT_EQ(wd.ServerID, 2);
  EXPECT_EQ(wd.Tag, std::string(255, 'T'));
  EXPECT_EQ(wd.TagReqMode, "R");
  EXPECT_EQ(wd.Action, 1);
  EXPECT_EQ(wd.Value, 0);

  // Editing changes the source, tags and action; no action chosen keeps the stored one, no
  // source chosen leaves the watchdog without one.
  f.proc().WDLinks[1].Action = kWDShedOS;
  const WatchdogForm edit = *OpenWatchdogDialog(f.ws, true, 1).form;
  run = ApplyWatchdogDialog(f.ws, edit, {-1, -1, "S", "Q", -1});
  EXPECT_EQ(run.reply.kind, Kind::None);
  EXPECT_EQ(f.proc().WDNum(), 1);
  EXPECT_EQ(wd.VarID, 2);
  EXPECT_EQ(wd.ServerID, 0);
  EXPECT_EQ(wd.Tag, "S");
  EXPECT_EQ(wd.TagReqMode, "Q");
  EXPECT_EQ(wd.Action, kWDShedOS);
}

// Apply checks the workspace again at the moment it runs: each change made after opening gives its
// own state and message, and whenever a processor is current, nothing is added and no watchdog
// takes the tag "X".
TEST(WatchdogDialog, ApplyFindsItsTargetsAgainOrChangesNothing) {
  struct Case {
    const char* what;
    bool edit;
    std::function<void(WatchdogFixture&)> meanwhile;
    TargetState state;
    Kind kind;
    std::string message;
  };
  const Case cases[] = {
      {"no variable chosen", false, [](WatchdogFixture&) {}, TargetState::Ok, Kind::Error,
       std::string(kChooseWatchdogVariableMessage)},
      {"the chosen variable deleted", false,
       [](WatchdogFixture& f) { PVDeleteCascade(f.app(), 1, 2); }, TargetState::Ok, Kind::Notice,
       std::string(kVariableGoneMessage)},
      {"another processor current", false, [](WatchdogFixture& f) { EditAddProc(f.ws); },
       TargetState::ProcessorChanged, Kind::Notice, std::string(kProcessorChangedMessage)},
      {"the processor deleted", true,
       [](WatchdogFixture& f) {
         ProcDelete(f.app(), 1);
         EditAddProc(f.ws);
       },
       TargetState::Gone, Kind::Notice, std::string(kTargetGoneMessage)},
      {"a source deleted", false, [](WatchdogFixture& f) { ServerDelete(f.proc(), 1); },
       TargetState::Ok, Kind::Notice, std::string(kSourcesChangedMessage)},
      {"the watchdog deleted", true, [](WatchdogFixture& f) { WDDelete(f.proc(), 1); },
       TargetState::Ok, Kind::Notice, std::string(kTargetGoneMessage)},
  };
  for (const Case& c : cases) {
    WatchdogFixture f;
    f.AddLink(5, "FIC105.OUT");
    if (c.edit) f.AddWatchdog(5, 1, 1);
    const WatchdogForm form = *OpenWatchdogDialog(f.ws, c.edit, 1).form;
    c.meanwhile(f);
    const int before = f.proc().WDNum();
    const TargetRun run = ApplyWatchdogDialog(
        f.ws, form, {std::string(c.what) == "no variable chosen" ? -1 : 0, 0, "X", "Y", 2});
    EXPECT_EQ(run.state, c.state) << c.what;
    EXPECT_EQ(run.reply.kind, c.kind) << c.what;
    EXPECT_EQ(run.reply.text, c.message) << c.what;
    // Deleting the processor may leave none current, so the table is checked only when one exists.
    if (TProcessor* proc = f.ws.CurrentProc()) {
      EXPECT_EQ(proc->WDNum(), before) << c.what;
      for (const TWDLink& wd : proc->WDLinks) EXPECT_NE(wd.Tag, "X") << c.what;
    }
  }
}

// The form was opened below the limit; filling the table before applying still refuses, and the
// count stays at kMaxWDLinks.
TEST(WatchdogDialog, ApplyRefusesAThirtyFirstWatchdog) {
  WatchdogFixture f;
  const WatchdogForm form = *OpenWatchdogDialog(f.ws, false, 0).form;
  for (int i = 0; i < kMaxWDLinks; ++i) f.AddWatchdog(3);
  const TargetRun run = ApplyWatchdogDialog(f.ws, form, {0, 0, "X", "Y", 0});
  EXPECT_EQ(run.reply.text, kWatchdogsFullMessage);
  EXPECT_EQ(f.proc().WDNum(), kMaxWDLinks);
}

// Ask and apply take grid rows: 0 is the header and 3 lies past the two watchdogs, so neither
// asks; after deleting row 1 the remaining watchdog moves up to position 1.
TEST(WatchdogDelete, AsksWithTheVariablesNameThenDeletes) {
  WatchdogFixture f;
  f.AddLink(5, "FIC105.OUT");
  f.AddWatchdog(2);
  f.AddWatchdog(5).Tag = "second";
  EXPECT_EQ(DeleteWatchdogAsk(f.ws, 0).kind, Kind::None);
  EXPECT_EQ(DeleteWatchdogAsk(f.ws, 3).kind, Kind::None);
  const EditReply ask = DeleteWatchdogAsk(f.ws, 1);
  EXPECT_EQ(ask.kind, Kind::Confirm);
  EXPECT_EQ(ask.text, "Удалить сторож V2?");
  DeleteWatchdogApply(f.ws, 1);
  ASSERT_EQ(f.proc().WDNum(), 1);
  EXPECT_EQ(f.proc().WDLinks[1].Tag, "second");
  DeleteWatchdogApply(f.ws, 5);  // no such row: nothing
  EXPECT_EQ(f.proc().WDNum(), 1);
}

// The stored source id becomes a list position (2 gives 1) and the time is shown through
// FormatReal; an id past the sources selects nothing, and a current processor index that names
// none opens no form.
TEST(ProcWatchdogDialog, OpensWithTheProcessorsHeartbeat) {
  WatchdogFixture f;
  f.proc().WDServerID = 2;
  f.proc().IsAliveTag = "A";
  f.proc().ItIsAliveTag = "B";
  f.proc().AliveTime = 2.5;
  const auto form = OpenProcWatchdogDialog(f.ws);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->sources, (std::vector<std::string>{"Sim", "Plant"}));
  EXPECT_EQ(form->source, 1);
  EXPECT_EQ(form->isAliveTag, "A");
  EXPECT_EQ(form->itIsAliveTag, "B");
  EXPECT_EQ(form->aliveTime, FormatReal(2.5));
  f.proc().WDServerID = 3;
  EXPECT_EQ(OpenProcWatchdogDialog(f.ws)->source, -1);
  f.ws.CurProc = 4;
  EXPECT_FALSE(OpenProcWatchdogDialog(f.ws));
}

// The separator is fixed so that 1.23456789 is shown as "1.235"; either separator is read, text
// equal to what was shown keeps the exact stored value, and a bad time rejects the whole apply,
// naming the field, before anything is stored.
TEST(ProcWatchdogDialog, ApplyStoresFieldsAndWaitingTime) {
  SetDecimalSeparator('.');
  struct Case {
    std::string text;
    Kind kind;
    double aliveTime;  // after the apply
  };
  const Case cases[] = {
      {"1.235", Kind::None, 1.23456789},  // as shown: the exact value stays
      {"2,5", Kind::None, 2.5},           {"0", Kind::None, 0},
      {"3 мин", Kind::Error, 1.23456789},  // never read as a guess
      {"", Kind::Error, 1.23456789},      {"abc", Kind::Error, 1.23456789},
      {",", Kind::Error, 1.23456789},     {"-1", Kind::Error, 1.23456789},
  };
  for (const Case& c : cases) {
    WatchdogFixture f;
    f.proc().AliveTime = 1.23456789;
    const ProcWatchdogForm form = *OpenProcWatchdogDialog(f.ws);
    ASSERT_EQ(form.aliveTime, "1.235");
    const TargetRun run =
        ApplyProcWatchdogDialog(f.ws, form, {0, std::string(300, 'I'), "it", c.text});
    EXPECT_EQ(run.reply.kind, c.kind) << c.text;
    EXPECT_DOUBLE_EQ(f.proc().AliveTime, c.aliveTime) << c.text;
    if (c.kind == Kind::None) {
      // Source index 0 stores id 1, and the 300-character tag is cut to 255.
      EXPECT_EQ(f.proc().WDServerID, 1) << c.text;
      EXPECT_EQ(f.proc().IsAliveTag, std::string(255, 'I')) << c.text;
      EXPECT_EQ(f.proc().ItIsAliveTag, "it") << c.text;
    } else {
      EXPECT_NE(run.reply.text.find("\"Время ожидания связи\""), std::string::npos)
          << run.reply.text;
      EXPECT_EQ(f.proc().WDServerID, 0) << c.text;  // nothing stored at all
      EXPECT_EQ(f.proc().IsAliveTag, "") << c.text;
    }
  }
}

// A form opened for processor 1 is refused while another processor is current, and again once a
// source has been added, with nothing stored; a fresh form with no source chosen stores id 0 and
// the time.
TEST(ProcWatchdogDialog, ApplyIgnoresOtherProcessorOrChangedSources) {
  WatchdogFixture f;
  ProcWatchdogForm form = *OpenProcWatchdogDialog(f.ws);
  EditAddProc(f.ws);
  TargetRun run = ApplyProcWatchdogDialog(f.ws, form, {1, "A", "B", "5"});
  EXPECT_EQ(run.state, TargetState::ProcessorChanged);
  f.ws.CurProc = 1;
  f.AddSource("OPC.Third", "Third");
  run = ApplyProcWatchdogDialog(f.ws, form, {1, "A", "B", "5"});
  EXPECT_EQ(run.reply.text, kSourcesChangedMessage);
  EXPECT_EQ(f.proc().WDServerID, 0);
  EXPECT_EQ(f.proc().IsAliveTag, "");
  form = *OpenProcWatchdogDialog(f.ws);
  run = ApplyProcWatchdogDialog(f.ws, form, {-1, "A", "B", "5"});
  EXPECT_EQ(run.reply.kind, Kind::None);
  EXPECT_EQ(f.proc().WDServerID, 0);
  EXPECT_EQ(f.proc().AliveTime, 5);
}

// The report has a quoted header line for each processor, then its findings or "OK", and ok is
// false if any processor fails: Proc1's watchdog has source 0 and V5 is unwatched, processor 2 has
// neither watchdogs nor variables, and Proc3 is complete.
TEST(CheckWatchdogs, ReportsEveryProcessor) {
  WatchdogFixture f;
  f.proc().name = "Proc1";
  f.AddWatchdog(2, 0);  // no source; V5 (MV) has no watchdog
  EditAddProc(f.ws);    // Процессор 2: no watchdogs
  EditAddProc(f.ws);
  TProcessor& p3 = f.app().Procs[3];
  p3.name = "Proc3";  // complete
  TPV& mv = p3.PVs[PVAdd(p3)];
  mv.role = kRoleMV;
  // A blank source so that ServerID 1 names something.
  p3.Servers.Append();
  TWDLink& wd = p3.WDLinks[WDAdd(p3)];
  wd.VarID = 1;
  wd.ServerID = 1;
  const WatchdogReport report = CheckWatchdogs(f.ws);
  EXPECT_TRUE(report.checked);
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.lines, (std::vector<std::string>{
                              "Процессор \"Proc1\":",
                              "Сторож 1 не привязан к серверу",
                              "Переменная V5 не имеет сторожа",
                              "Процессор \"Процессор 2\":",
                              "Не сконфигурирован сторож",
                              "Нет переменных",
                              "Процессор \"Proc3\":",
                              "OK",
                          }));
}

// Watchdogs are reported by 1-based position; with none configured the lack is reported even
// without MVs, and an id naming nothing on both sides reports the server line before the variable
// line.
TEST(CheckWatchdogs, CasesOfOneProcessor) {
  struct Case {
    const char* what;
    std::function<void(WatchdogFixture&)> setUp;
    bool ok;
    std::vector<std::string> lines;  // after the processor's line
  };
  const Case cases[] = {
      {"no watchdog, even without MVs",
       [](WatchdogFixture& f) {
         for (TPV& pv : f.proc().PVs) pv.role = kRoleCV;
       },
       false,
       {"Не сконфигурирован сторож"}},
      {"both MVs watched",
       [](WatchdogFixture& f) {
         f.AddWatchdog(2);
         f.AddWatchdog(5, 2);
       },
       true,
       {"OK"}},
      {"a watchdog without a variable",
       [](WatchdogFixture& f) {
         f.AddWatchdog(2);
         f.AddWatchdog(5);
         f.AddWatchdog(0);
       },
       false,
       {"Сторож 3 не привязан к переменной"}},
      {"positions that name nothing",
       [](WatchdogFixture& f) {
         f.AddWatchdog(2);
         f.AddWatchdog(5);
         f.AddWatchdog(99, 11);
       },
       false,
       {"Сторож 3 не привязан к серверу", "Сторож 3 не привязан к переменной"}},
  };
  for (const Case& c : cases) {
    WatchdogFixture f;
    c.setUp(f);
    const WatchdogReport report = CheckWatchdogs(f.ws);
    std::vector<std::string> expected{"Процессор \"Процессор 1\":"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(report.ok, c.ok) << c.what;
    EXPECT_EQ(report.lines, expected) << c.what;
  }
}

// The longest names fit their lines; without processors nothing is checked.
TEST(CheckWatchdogs, LongNamesFitAndNothingWithoutProcessors) {
  // Only V2 is watched, so the report holds the header and V5's line; Utf8Length counts
  // characters, so 11 + 30 + 2 gives 43 and 11 + 30 + 17 gives 58.
  WatchdogFixture f;
  std::string name;  // the longest name the model holds
  for (int i = 0; i < 30; ++i) name += "Ж";
  f.proc().name = name;
  f.proc().PVs[5].name = name;
  f.AddWatchdog(2);
  const WatchdogReport report = CheckWatchdogs(f.ws);
  ASSERT_EQ(report.lines.size(), 2u);
  EXPECT_EQ(report.lines[0], "Процессор \"" + name + "\":");
  EXPECT_EQ(Utf8Length(report.lines[0]), 43u);
  EXPECT_EQ(report.lines[1], "Переменная " + name + " не имеет сторожа");
  EXPECT_EQ(Utf8Length(report.lines[1]), 58u);

  // Once the only processor is deleted, and when no application is current, nothing is checked.
  ProcDelete(f.app(), 1);
  EXPECT_FALSE(CheckWatchdogs(f.ws).checked);
  f.ws.CurApp = 0;
  EXPECT_FALSE(CheckWatchdogs(f.ws).checked);
}

}  // namespace
}  // namespace vantrel
