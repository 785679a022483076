// The integration tab's commands: the source and link dialogs' opening, applying and deleting.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "editing/cascade.h"
#include "editing/integration_commands.h"
#include "model/tables.h"
#include "support/integration_fixture.h"

namespace vantrel {
namespace {

using testing_edit::IntegrationFixture;
using Kind = EditReply::Kind;

// --- sources ---

TEST(SourceDialog, AddAndEditStoreTheFieldsInTheModelsTextForm) {
  // The fixture's processor starts with two sources, Цех and Склад, so an added one takes position
  // 3.
  IntegrationFixture f;
  SourceDialogOpen add = OpenSourceAdd(f.ws);
  ASSERT_TRUE(add.show);
  EXPECT_EQ(add.caption, "Добавить новый ОРС-источник");
  EXPECT_FALSE(add.fields);  // the fields keep what they hold
  const std::string longName(300, 'x');
  // The tab in the alias is stored as a space, and the 300-character name is cut to 255.
  IntegrationApply r = SourceDialogApply(f.ws, add.opening, "Насосная\tстанция", longName);
  EXPECT_TRUE(r.changed);
  EXPECT_TRUE(r.close);
  EXPECT_EQ(r.reply.kind, Kind::None);
  ASSERT_EQ(f.proc().ServerN(), 3);
  EXPECT_EQ(f.proc().Servers[3].alias, "Насосная станция");
  EXPECT_EQ(f.proc().Servers[3].name, std::string(255, 'x'));

  // Editing row 2 fills the dialog from Servers[2], and Apply writes back into that same source.
  SourceDialogOpen edit = OpenSourceEdit(f.ws, 2);
  ASSERT_TRUE(edit.show);
  EXPECT_EQ(edit.caption, "Параметры ОРС-источника");
  ASSERT_TRUE(edit.fields);
  EXPECT_EQ(edit.fields->alias, "Склад");
  EXPECT_EQ(edit.fields->name, "opc.tcp://Склад");
  r = SourceDialogApply(f.ws, edit.opening, "", "sim://склад");  // no field is validated
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(f.proc().ServerN(), 3);
  EXPECT_EQ(f.proc().Servers[2].alias, "");
  EXPECT_EQ(f.proc().Servers[2].name, "sim://склад");

  // Row 0, a row past the three sources, and a negative row all leave the dialog closed.
  for (int row : {0, 4, -1}) EXPECT_FALSE(OpenSourceEdit(f.ws, row).show) << row;
}

TEST(SourceDialog, TheEleventhSourceIsRefusedAtOpeningAndAtApply) {
  IntegrationFixture f;
  SourceDialogOpen add = OpenSourceAdd(f.ws);  // opened while there was room
  while (!f.proc().Servers.Full()) ServerAdd(f.proc());
  const IntegrationApply r = SourceDialogApply(f.ws, add.opening, "a", "b");
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(r.reply.text, "Достигнуто максимальное количество источников!");
  // The limit is 10 sources. Refusing at opening replies with a Message, not a Notice.
  EXPECT_EQ(f.proc().ServerN(), 10);
  const SourceDialogOpen refused = OpenSourceAdd(f.ws);
  EXPECT_FALSE(refused.show);
  EXPECT_EQ(refused.reply.kind, Kind::Message);
  EXPECT_EQ(refused.reply.text, "Достигнуто максимальное количество источников!");
}

// What may happen to the model while a dialog stays open, and what its "Применить" says then.
struct Meanwhile {
  const char* what;
  std::function<void(IntegrationFixture&)> change;
  std::string_view message;
  bool close;
};

TEST(SourceDialog, EditActsOnlyOnItsSourceAndProcessor) {
  // Losing the source or its processor closes the dialog. Switching the current processor only
  // warns and keeps it open.
  const Meanwhile cases[] = {
      {"source deleted", [](IntegrationFixture& f) { ServerDelete(f.proc(), 2); },
       kTargetGoneMessage, true},
      {"other processor current", [](IntegrationFixture& f) { f.ws.CurProc = 2; },
       kProcessorChangedMessage, false},
      {"processor deleted", [](IntegrationFixture& f) { ProcDelete(f.app(), 1); },
       kTargetGoneMessage, true},
  };
  for (const Meanwhile& c : cases) {
    SCOPED_TRACE(c.what);
    IntegrationFixture f;
    const SourceDialogOpen edit = OpenSourceEdit(f.ws, 2);
    c.change(f);
    const IntegrationApply r = SourceDialogApply(f.ws, edit.opening, "новый", "новый");
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.close, c.close);
    EXPECT_EQ(r.reply.kind, Kind::Notice);
    EXPECT_EQ(r.reply.text, c.message);
    // No source in any processor received the new alias, so nothing was written anywhere.
    for (const TApp& app : f.ws.Apps) {
      for (const TProcessor& p : app.Procs) {
        for (const TServer& s : p.Servers) EXPECT_NE(s.alias, "новый");
      }
    }
  }
}

// Deleting source 1 drops every tag link to it ("a" and "d"). The sources after it move down by
// one, so "b" goes from 2 to 1 and "c" from 3 to 2.
TEST(SourceDelete, TakesTheSourcesTagLinksAndRenumbersTheOthers) {
  IntegrationFixture f;
  TServer& third = f.proc().Servers[ServerAdd(f.proc())];
  third.name = "opc.tcp://третий";
  f.TagLink(1, 1, "a", kLinkRead);
  f.TagLink(2, 2, "b", kLinkWrite);
  f.TagLink(3, 3, "c", kLinkRead);
  // The processor link keeps its ServerID 1, since that value is a processor's Order and not a
  // source.
  f.ProcLink(1, 1).ServerID = 1;  // a processor's Order, not a source
  f.TagLink(2, 1, "d", kLinkWrite);

  // Row 0 and row 4, past the three sources, ask nothing.
  EXPECT_EQ(SourceDeleteAsk(f.ws, 0).kind, Kind::None);
  EXPECT_EQ(SourceDeleteAsk(f.ws, 4).kind, Kind::None);
  const EditReply ask = SourceDeleteAsk(f.ws, 1);
  EXPECT_EQ(ask.kind, Kind::Confirm);
  EXPECT_EQ(ask.text, "Удалить OPC-источник opc.tcp://Цех?");
  SourceDeleteApply(f.ws, 1);
  ASSERT_EQ(f.proc().ServerN(), 2);
  ASSERT_EQ(f.proc().LinkN(), 3);
  const struct {
    std::string tag;
    int server;
  } left[] = {{"b", 1}, {"c", 2}, {"", 1}};
  // Links are 1-based and keep their stored order after the deletion.
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(f.proc().Links[k].Tag, left[k - 1].tag);
    EXPECT_EQ(f.proc().Links[k].ServerID, left[k - 1].server);
  }
}

// --- the link dialog: opening ---

TEST(LinkDialogOpen, NeedsVariablesAndSourcesAndRoom) {
  {
    IntegrationFixture f;
    f.proc().PVs.Clear();
    const LinkDialogOpen o = OpenLinkAdd(f.ws);
    EXPECT_FALSE(o.show);
    EXPECT_EQ(o.reply.kind, Kind::Notice);
    EXPECT_EQ(o.reply.text, "Сначала необходимо добавить переменные в процессор");
  }
  {
    IntegrationFixture f;
    // Without sources even a link between processors is refused, though it names no source.
    f.proc().Servers.Clear();
    f.ProcLink(1, 1);
    const LinkDialogOpen o = OpenLinkEdit(f.ws, FillLinkGrid(f.app(), f.proc(), {}), 1);
    EXPECT_FALSE(o.show);  // also for a link between processors
    EXPECT_EQ(o.reply.text, "Сначала необходимо добавить источники");
  }
  {
    IntegrationFixture f;
    while (!f.proc().Links.Full()) f.TagLink(1, 1, "t", kLinkRead);
    const LinkDialogOpen o = OpenLinkAdd(f.ws);
    EXPECT_FALSE(o.show);
    EXPECT_EQ(o.reply.kind, Kind::Message);
    EXPECT_EQ(o.reply.text, "Достигнуто максимальное количество связей!");
  }
}

TEST(LinkDialogOpen, AddOffersTheListsAndLeavesTheDirectionAsItWas) {
  IntegrationFixture f;
  const LinkDialogOpen o = OpenLinkAdd(f.ws);
  ASSERT_TRUE(o.show);
  // Variables are listed with their type, sources by alias and processors by name.
  EXPECT_EQ(o.view.vars, (std::vector<std::string>{"V1(CV)", "V2(MV)", "V3(DV)"}));
  EXPECT_EQ(o.view.sources, (std::vector<std::string>{"Цех", "Склад"}));
  EXPECT_EQ(o.view.procs, (std::vector<std::string>{"Процессор 1", "Котёл"}));
  // The other processor's variables stay empty until a processor is chosen. -1 marks no variable
  // or source chosen, and the attribute defaults to "Value".
  EXPECT_TRUE(o.view.otherVars.empty());
  EXPECT_EQ(o.view.var, -1);
  EXPECT_EQ(o.view.source, -1);
  EXPECT_EQ(o.view.attr, "Value");
  EXPECT_EQ(o.view.tag, "");
  EXPECT_FALSE(o.view.read);
  EXPECT_FALSE(o.view.betweenProcessors);
}

TEST(LinkDialogOpen, EditShowsTheLinkOfTheRowWhateverTheOrder) {
  IntegrationFixture f;
  f.TagLink(2, 2, "zz", kLinkWrite, "CorrValue");
  f.TagLink(3, 1, "aa", kLinkRead);
  f.ProcLink(1, 2).Attr = "SSvalue";
  // By tag: "aa", "W2.Value" (the variable read from), "zz".
  const LinkGrid g = FillLinkGrid(f.app(), f.proc(), LinkOrder::ByTag);

  // Row 1 is "aa", the link of V3 to source 1, shown as zero-based entries 2 and 0.
  const LinkDialogOpen read = OpenLinkEdit(f.ws, g, 1);
  ASSERT_TRUE(read.show);
  EXPECT_EQ(read.view.var, 2);
  EXPECT_EQ(read.view.tag, "aa");
  EXPECT_EQ(read.view.source, 0);
  EXPECT_EQ(read.view.read, true);
  EXPECT_EQ(read.view.betweenProcessors, false);

  // Row 2 is the link from Котёл: processor entry 1, with W2 as entry 1 of its variable list.
  const LinkDialogOpen other = OpenLinkEdit(f.ws, g, 2);
  ASSERT_TRUE(other.show);
  EXPECT_EQ(other.view.var, 0);
  EXPECT_EQ(other.view.attr, "SSvalue");
  EXPECT_EQ(other.view.proc, 1);
  EXPECT_EQ(other.view.otherVars, (std::vector<std::string>{"W1(MV)", "W2(MV)"}));
  EXPECT_EQ(other.view.otherVar, 1);
  EXPECT_EQ(other.view.betweenProcessors, true);
  EXPECT_FALSE(other.view.read);  // the toggle stays as it was

  // Row 3 is "zz", a write to source 2 with its own attribute.
  const LinkDialogOpen write = OpenLinkEdit(f.ws, g, 3);
  ASSERT_TRUE(write.show);
  EXPECT_EQ(write.view.attr, "CorrValue");
  EXPECT_EQ(write.view.source, 1);
  EXPECT_EQ(write.view.read, false);

  EXPECT_FALSE(OpenLinkEdit(f.ws, g, 0).show);  // the header row
  EXPECT_EQ(OpenLinkEdit(f.ws, g, 0).reply.kind, Kind::None);
  IntegrationFixture none;  // the empty row of a processor without links
  EXPECT_FALSE(OpenLinkEdit(none.ws, FillLinkGrid(none.app(), none.proc(), {}), 1).show);
}

// --- the link dialog: "Применить" ---

// The fields of a link that the dialog sets.
struct LinkFields {
  int VarID, ServerID;
  std::string Tag;
  int LinkDir;
  std::string Attr;
  int InputVarID, InputVarOrder;
  friend bool operator==(const LinkFields&, const LinkFields&) = default;
};
LinkFields FieldsOf(const TLink& l) {
  return {l.VarID, l.ServerID, l.Tag, l.LinkDir, l.Attr, l.InputVarID, l.InputVarOrder};
}

// List entries are zero-based and -1 means nothing chosen. read picks the direction.
LinkDialogInput TagInput(int var, int source, std::string attr = "Value", bool read = true) {
  LinkDialogInput in;
  in.var = var;
  in.source = source;
  in.attr = std::move(attr);
  in.read = read;
  return in;
}
// A link from another processor, naming the processor's entry and that processor's variable entry.
LinkDialogInput ProcInput(int var, int proc, int otherVar, std::string attr = "Value") {
  LinkDialogInput in;
  in.betweenProcessors = true;
  in.var = var;
  in.proc = proc;
  in.otherVar = otherVar;
  in.attr = std::move(attr);
  return in;
}

// Zero-based entries are stored as 1-based IDs: var 2 and source 1 become VarID 3 and ServerID 2.
// For a link from Котёл, ServerID holds its Order 2. An attribute not in the key list shows a box
// but adds nothing and still closes. A missing choice keeps the dialog open. The last case chooses
// processor 0, while the variable list was filled for Котёл, so its variable is not taken.
TEST(LinkDialogApply, AddsTheLinkOrSaysWhatIsMissing) {
  const std::string cut(255, 't');
  const struct {
    const char* what;
    LinkDialogInput input;
    std::string_view text;  // the box shown; empty: none
    bool close;
    std::optional<LinkFields> link;
  } cases[] = {
      {"read a tag", TagInput(2, 1), "", true, LinkFields{3, 2, "", kLinkRead, "Value", 0, 0}},
      {"write, the key typed in another case", TagInput(2, 0, "SSValue", false), "", true,
       LinkFields{3, 1, "", kLinkWrite, "SSValue", 0, 0}},
      {"not a key", TagInput(2, 0, "Valve"),
       "Параметр Valve в списке параметров для V3 отсутствует!", true, std::nullopt},
      {"from another processor", ProcInput(0, 1, 1, "CorrValue"), "", true,
       LinkFields{1, 2, "", kLinkFromProcessor, "CorrValue", 2, 4}},
      {"no variable", TagInput(-1, 0), kChooseVariable, false, std::nullopt},
      {"no source", TagInput(0, -1), kChooseSource, false, std::nullopt},
      {"no processor", ProcInput(0, -1, 0), kChooseProcessor, false, std::nullopt},
      {"no variable there", ProcInput(0, 1, -1), kChooseOtherVariable, false, std::nullopt},
      {"variable of a processor not chosen", ProcInput(0, 0, 1), kChooseOtherVariable, false,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IntegrationFixture f;
    ASSERT_EQ(f.app().Procs[2].Order, 2);
    ASSERT_EQ(PVOrderAt(f.proc2(), 2), 4);  // after the processor's set, matrix and W1
    LinkDialogOpen o = OpenLinkAdd(f.ws);
    ASSERT_TRUE(o.show);
    // "Имя переменной" lists the variables of the processor chosen last: Котёл.
    EXPECT_EQ(ChooseLinkProcessor(f.ws, o.opening, 1).size(), 2u);
    const IntegrationApply r = LinkDialogApply(f.ws, o.opening, c.input);
    EXPECT_EQ(r.reply.text, c.text);
    EXPECT_EQ(r.close, c.close);
    EXPECT_EQ(r.changed, c.link.has_value());
    // A link is added only when the case expects one, and it lands at position 1.
    ASSERT_EQ(f.proc().LinkN(), c.link ? 1 : 0);
    if (c.link) {
      EXPECT_EQ(FieldsOf(f.proc().Links[1]), *c.link);
    }
  }
}

TEST(LinkDialogApply, TextsEnterTheModelCutAndCleaned) {
  IntegrationFixture f;
  const LinkDialogOpen o = OpenLinkAdd(f.ws);
  LinkDialogInput in = TagInput(0, 0);
  // The tab becomes a space and the tag is cut to 255 characters: "ns=2; s=" is 8 of them, leaving
  // 247 x's.
  in.tag = "ns=2;\ts=" + std::string(300, 'x');
  ASSERT_TRUE(LinkDialogApply(f.ws, o.opening, in).changed);
  EXPECT_EQ(f.proc().Links[1].Tag, "ns=2; s=" + std::string(247, 'x'));
  in.attr = std::string(40, 'a');  // cut to 30 characters, still no key
  const IntegrationApply r = LinkDialogApply(f.ws, o.opening, in);
  EXPECT_EQ(r.reply.text,
            "Параметр " + std::string(30, 'a') + " в списке параметров для V1 отсутствует!");
  // The refused second Apply adds no link.
  EXPECT_EQ(f.proc().LinkN(), 1);
}

TEST(LinkDialogApply, EditKeepsTheFieldsTheTabDoesNotShow) {
  IntegrationFixture f;
  f.TagLink(1, 1, "kept", kLinkRead);
  f.ProcLink(2, 1);
  // With no order the grid rows follow the stored links, so row 1 is "kept" and row 2 is the
  // processor link.
  const LinkGrid g = FillLinkGrid(f.app(), f.proc(), LinkOrder::None);

  LinkDialogOpen o = OpenLinkEdit(f.ws, g, 1);
  ChooseLinkProcessor(f.ws, o.opening, 0);  // the processor itself
  // Turning the tag link into a processor link keeps its Tag "kept". ServerID becomes this
  // processor's Order 1 and InputVarID the chosen W1.
  ASSERT_TRUE(LinkDialogApply(f.ws, o.opening, ProcInput(2, 0, 0)).changed);
  EXPECT_EQ(FieldsOf(f.proc().Links[1]),
            (LinkFields{3, 1, "kept", kLinkFromProcessor, "Value", 1, f.order(1)}));

  // Turning the processor link into a write to a tag keeps its InputVarID and InputVarOrder, which
  // the tab does not show.
  o = OpenLinkEdit(f.ws, g, 2);
  LinkDialogInput in = TagInput(0, 1, "LabValue", false);
  in.tag = "new";
  ASSERT_TRUE(LinkDialogApply(f.ws, o.opening, in).changed);
  const int w1 = PVOrderAt(f.proc2(), 1);
  EXPECT_EQ(FieldsOf(f.proc().Links[2]), (LinkFields{1, 2, "new", kLinkWrite, "LabValue", 1, w1}));
  EXPECT_EQ(f.proc().LinkN(), 2);
}

TEST(LinkDialogApply, ActsOnlyOnWhatItWasOpenedForAndOffered) {
  const Meanwhile cases[] = {
      {"chosen variable deleted", [](IntegrationFixture& f) { PVDeleteCascade(f.app(), 1, 3); },
       kVariableGoneMessage, true},
      {"chosen source deleted", [](IntegrationFixture& f) { ServerDelete(f.proc(), 2); },
       kSourceGone, true},
      {"edited link deleted", [](IntegrationFixture& f) { LinkDelete(f.proc(), 1); },
       kTargetGoneMessage, true},
      {"other processor current", [](IntegrationFixture& f) { f.ws.CurProc = 2; },
       kProcessorChangedMessage, false},
      {"no room left",
       [](IntegrationFixture& f) {
         while (!f.proc().Links.Full()) f.TagLink(1, 1, "t", kLinkRead);
       },
       kLinksFull, true},
  };
  // Every case is run once for adding and once for editing link 1.
  for (const bool add : {true, false}) {
    for (const Meanwhile& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (add ? " (add)" : " (edit)"));
      IntegrationFixture f;
      f.TagLink(1, 1, "old", kLinkRead);
      const LinkDialogOpen o =
          add ? OpenLinkAdd(f.ws) : OpenLinkEdit(f.ws, FillLinkGrid(f.app(), f.proc(), {}), 1);
      ASSERT_TRUE(o.show);
      c.change(f);
      const int links = f.proc().LinkN();
      // The input asks for a write, so a refusal leaves no write link behind, as checked at the
      // end.
      const IntegrationApply r = LinkDialogApply(f.ws, o.opening, TagInput(2, 1, "Value", false));
      // Deleting the edited link does not stop an add, and a full table does not stop an edit;
      // both of these are expected to apply.
      const bool applies =
          (add && c.message == kTargetGoneMessage) || (!add && c.message == kLinksFull);
      EXPECT_EQ(r.changed, applies);
      if (applies) continue;
      EXPECT_EQ(r.reply.text, c.message);
      EXPECT_EQ(r.close, c.close);
      EXPECT_EQ(f.proc().LinkN(), links);
      for (const TLink& l : f.ws.Apps[1].Procs[1].Links) EXPECT_NE(l.LinkDir, kLinkWrite);
    }
  }
}

TEST(LinkDialogApply, OtherProcessorAndVariableFoundByIdentity) {
  // The chosen processor and variable are found by identity, not by their place in the list.
  // Deleting W1 moves W2 up to ID 1, yet the link still reaches W2 at its saved order.
  const Meanwhile cases[] = {
      {"processor deleted", [](IntegrationFixture& f) { ProcDelete(f.app(), 2); }, kProcessorGone,
       true},
      {"its variable deleted", [](IntegrationFixture& f) { PVDeleteCascade(f.app(), 2, 2); },
       kVariableGoneMessage, true},
      {"a variable before it deleted",
       [](IntegrationFixture& f) { PVDeleteCascade(f.app(), 2, 1); }, "", true},
  };
  for (const Meanwhile& c : cases) {
    SCOPED_TRACE(c.what);
    IntegrationFixture f;
    LinkDialogOpen o = OpenLinkAdd(f.ws);
    ChooseLinkProcessor(f.ws, o.opening, 1);
    const int w2 = PVOrderAt(f.proc2(), 2);
    c.change(f);
    const IntegrationApply r = LinkDialogApply(f.ws, o.opening, ProcInput(0, 1, 1));
    EXPECT_EQ(r.reply.text, c.message);
    EXPECT_EQ(r.changed, c.message.empty());
    if (r.changed) {
      EXPECT_EQ(f.proc().Links[1].InputVarID, 1);  // W2 moved up
      EXPECT_EQ(f.proc().Links[1].InputVarOrder, w2);
    }
  }
}

TEST(LinkDelete, ConfirmsWithTheVariableOfTheRowAndDeletesThatLink) {
  IntegrationFixture f;
  f.TagLink(1, 1, "b", kLinkRead);
  f.TagLink(3, 1, "a", kLinkRead);
  f.TagLink(2, 1, "c", kLinkRead);
  // Ordered by tag the rows are "a" (V3), "b", "c", so row 1 names V3.
  const LinkGrid g = FillLinkGrid(f.app(), f.proc(), LinkOrder::ByTag);
  EXPECT_EQ(LinkDeleteAsk(f.ws, g, 0).kind, Kind::None);
  const EditReply ask = LinkDeleteAsk(f.ws, g, 1);
  EXPECT_EQ(ask.kind, Kind::Confirm);
  EXPECT_EQ(ask.text, "Удалить выбранную связь с V3?");
  // LinkAtRow maps the grid row to the stored link. Deleting "a" leaves "b" and "c" in their
  // stored order.
  LinkDeleteApply(f.ws, LinkAtRow(g, 1));
  ASSERT_EQ(f.proc().LinkN(), 2);
  EXPECT_EQ(f.proc().Links[1].Tag, "b");
  EXPECT_EQ(f.proc().Links[2].Tag, "c");

  IntegrationFixture none;
  // A processor without links shows one empty row, and asking to delete it does nothing.
  EXPECT_EQ(LinkDeleteAsk(none.ws, FillLinkGrid(none.app(), none.proc(), {}), 1).kind, Kind::None);
}

}  // namespace
}  // namespace vantrel
