// Window tests share one QApplication on the offscreen platform (set by CTest; forced here too so
// that running the program by hand never needs a display), with one screen of 1366 x 768, the
// smallest the workbench is made for, and window frames, so that tests see what a laptop shows.
// The settings the windows keep (the recent files) go to a folder of the test run, never to the
// user's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  const QTemporaryDir scratch;
  const QString screen = scratch.filePath("screen.json");
  QFile file(screen);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(R"({"windowFrameMargins": true, "screens": [{"name": "laptop", "x": 0, "y": 0,)"
               R"( "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96,)"
               R"( "dpr": 1}]})");
    file.close();
  }
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen).toUtf8());
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName("Vantrel Design");
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch.path());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
