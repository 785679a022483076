#include <gtest/gtest.h>

#include "ui/prompter.h"

namespace vantrel::ui {
namespace {

TEST(QtNameFilter, TurnsBarListsIntoQtFilters) {
  EXPECT_EQ(QtNameFilter("Файлы приложений|*.flt|Все файлы|*.*"),
            "Файлы приложений (*.flt);;Все файлы (*.*)");
  EXPECT_EQ(QtNameFilter("Сценарии|*.scn"), "Сценарии (*.scn)");
  EXPECT_EQ(QtNameFilter(""), "");
}

}  // namespace
}  // namespace vantrel::ui
