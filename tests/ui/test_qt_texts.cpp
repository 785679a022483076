// Qt's own texts inside the Russian interface: its standard buttons read in Russian once the
// platform's translations are installed.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>

#include "ui/qt_translations.h"

namespace vantrel::ui {
namespace {

TEST(QtTranslations, StandardButtonsReadInRussian) {
  const QString catalogue = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm";
  if (!QFileInfo::exists(catalogue))
    GTEST_SKIP() << "the platform's Qt translations are not installed: " << catalogue.toStdString();
  const std::unique_ptr<QTranslator> translator = InstallQtTranslations();
  ASSERT_NE(translator, nullptr);
  QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "Отмена");
  EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text(), "&Да");
}

}  // namespace
}  // namespace vantrel::ui
