// The main window's texts: the start page, the status bar, headers, the title and the
// application page's grid.

#include <gtest/gtest.h>

#include "editing/app_page.h"
#include "editing/tree_commands.h"
#include "editing/window_texts.h"

namespace vantrel {
namespace {

// The start memo has four lines: the third names the product and version, and the fourth is a rule
// of 56 underscores. The status-bar text carries the version followed by six spaces of padding.
TEST(WindowTexts, StartPageAndStatusBar) {
  const auto lines = StartMemoLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "Vantrel Design ver. 1.02.246E");
  EXPECT_EQ(lines[3], std::string(56, '_'));
  EXPECT_EQ(StatusVersionText(), "Версия 1.02.246E      ");
}

TEST(WindowTexts, HeaderOfAnObjectAndOfAnApplication) {
  // An object header joins the name and the comment with four spaces.
  EXPECT_EQ(HeaderText("Печь", "нагрев"), "Печь    нагрев");
  TApp app;
  app.name = "A";
  app.comment = "c";
  // An application header is the name, four spaces, the comment, five spaces and then the file
  // name, so an application never saved ends in five spaces.
  EXPECT_EQ(AppHeaderText(app), "A    c     ");
  app.FileName = "/d/plant.flt";
  EXPECT_EQ(AppHeaderText(app), "A    c     /d/plant.flt");
}

// The title shows only the last part of the current application's file path before the product
// name. Apps is indexed from 1, and EditAddApp makes the added application current, which is why
// the file name drops out after the second add.
TEST(WindowTexts, TitleNamesTheCurrentApplicationsFile) {
  Workspace ws;
  EXPECT_EQ(WindowTitle(ws), "Vantrel Design");
  EditAddApp(ws);
  EXPECT_EQ(WindowTitle(ws), "Vantrel Design");  // not saved yet
  ws.Apps[1].FileName = "/d/plant.flt";
  EXPECT_EQ(WindowTitle(ws), "plant.flt — Vantrel Design");
  EditAddApp(ws);
  EXPECT_EQ(WindowTitle(ws), "Vantrel Design");
  ws.CurApp = 1;
  EXPECT_EQ(WindowTitle(ws), "plant.flt — Vantrel Design");
  // Desktops add the program's name to a title that does not already end with it.
  EXPECT_TRUE(WindowTitle(ws).ends_with(kProductName));
  // The second argument marks unsaved changes with an asterisk, placed after the file name, or
  // after the application's own name when it has no file.
  EXPECT_EQ(WindowTitle(ws, true), "plant.flt* — Vantrel Design");
  ws.CurApp = 2;
  EXPECT_EQ(WindowTitle(ws, false), "Vantrel Design");
  EXPECT_EQ(WindowTitle(ws, true), "Приложение 2* — Vantrel Design");  // never saved: its name
}

TEST(AppPageGrid, HeaderThenOneRowPerProcessor) {
  Workspace ws;
  EditAddApp(ws);
  EditAddProc(ws);
  TApp& app = ws.Apps[1];
  app.Procs[2].comment = "второй";
  app.Procs[2].ActMode = kModeActive;
  app.Procs[2].ReqMode = kModeInactive;
  // One header row plus one row for each of the two processors: the first comes with the
  // application and the second from EditAddProc.
  ASSERT_EQ(AppProcGridRows(&app), 3);
  const char* expected[3][kAppProcGridColumns] = {
      {"Имя", "Тип", "Комментарий", "ActMode", "ReqMode"},
      {"Процессор 1", "Processor", "", "Active", "Active"},
      {"Процессор 2", "Processor", "второй", "Active", "Inactive"},
  };
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < kAppProcGridColumns; ++c)
      EXPECT_EQ(AppProcGridCell(&app, r, c).text, expected[r][c]) << r << "," << c;
  EXPECT_TRUE(AppProcGridCell(&app, 0, 0).bold);
  // A row or column past the grid gives a default GridCell rather than an error.
  EXPECT_EQ(AppProcGridCell(&app, 3, 0), GridCell{});
  EXPECT_EQ(AppProcGridCell(&app, 1, kAppProcGridColumns), GridCell{});
}

TEST(AppPageGrid, NoProcessorsOrNoApplicationShowsOneEmptyRow) {
  TApp empty;
  for (const TApp* app : std::initializer_list<const TApp*>{&empty, nullptr}) {
    // An application with no processors and a null pointer both give the header plus one empty
    // row.
    EXPECT_EQ(AppProcGridRows(app), 2);
    EXPECT_EQ(AppProcGridCell(app, 0, 1).text, "Тип");
    EXPECT_EQ(AppProcGridCell(app, 1, 0), GridCell{});
  }
}

}  // namespace
}  // namespace vantrel
