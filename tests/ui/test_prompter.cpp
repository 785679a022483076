// The Qt prompter's file name filters, as the table window's dialog uses them.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "import/xls_table.h"
#include "ui/dialogs/xls_form.h"
#include "ui/prompter.h"

namespace vantrel::ui {
namespace {

TEST(QtNameFilter, TurnsBarListsIntoQtFilters) {
  EXPECT_EQ(QtNameFilter("Файлы приложений|*.flt|Все файлы|*.*"),
            "Файлы приложений (*.flt);;Все файлы (*.*)");
  EXPECT_EQ(QtNameFilter("Сценарии|*.scn"), "Сценарии (*.scn)");
  EXPECT_EQ(QtNameFilter(""), "");
  // Several patterns of one caption: Qt takes them apart at blanks only.
  EXPECT_EQ(QtNameFilter("XLS-файлы|*.xls;*.xlsx|Все файлы|*.*"),
            "XLS-файлы (*.xls *.xlsx);;Все файлы (*.*)");
}

// Whether the first filter of a Qt filter list shows the file, read as Qt's file dialog reads
// it: the patterns between the brackets, separated by blanks, as wildcards.
bool FirstFilterShows(const std::string& qtFilter, const QString& file) {
  const QString first = QString::fromStdString(qtFilter).section(";;", 0, 0);
  const QRegularExpression brackets(R"(^.*\(([^()]*)\)$)");
  const QRegularExpressionMatch m = brackets.match(first);
  if (!m.hasMatch()) return false;
  for (const QString& pattern : m.captured(1).split(' ', Qt::SkipEmptyParts)) {
    if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
            .match(file)
            .hasMatch())
      return true;
  }
  return false;
}

TEST(QtNameFilter, TheTableWindowsDialogShowsEveryWorkbookItReads) {
  const std::string filter = QtNameFilter(kTableFileFilter);
  for (const char* name : {"plant.xls", "plant.xlsx", "plant.ods"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(XlsKindOfName(name), XlsFileKind::kNone);
    EXPECT_TRUE(FirstFilterShows(filter, name)) << filter;
  }
  EXPECT_FALSE(FirstFilterShows(filter, "plant.flt"));
  EXPECT_NE(filter.find("(*.txt)"), std::string::npos) << filter;
}

}  // namespace
}  // namespace vantrel::ui
