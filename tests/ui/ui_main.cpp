// Window tests share one QApplication on the offscreen platform (set by CTest; forced here too so
// that running the program by hand never needs a display).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName("Vantrel Design");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
