// Driving widgets as a user does, for window tests: finding a child by its object name, clicks,
// typing, choosing from a list, and the cells of a grid.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <string>

namespace vantrel::ui {

// The child of `root` with this object name; the test fails when there is none.
template <class W>
W* Child(QObject* root, const char* name) {
  W* w = root->findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

inline void Click(QWidget* w) {
  QTest::mouseClick(w, Qt::LeftButton);
}

// Replaces a field's text by typing, as a user does.
inline void Type(QWidget* edit, const QString& text) {
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Chooses entry `index` of a list with the keyboard, as a user does (each step is a choice).
inline void Choose(QComboBox* combo, int index) {
  QTest::keyClick(combo, Qt::Key_Home);
  for (int i = 0; i < index; ++i) QTest::keyClick(combo, Qt::Key_Down);
}

// The centre of a grid cell, for mouse clicks.
inline QPoint CellCentre(QTableView* view, int row, int column) {
  return view->visualRect(view->model()->index(row, column)).center();
}
inline void ClickCell(QTableView* view, int row, int column = 0) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CellCentre(view, row, column));
}
inline void DoubleClickCell(QTableView* view, int row, int column = 0) {
  ClickCell(view, row, column);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, CellCentre(view, row, column));
}
inline std::string CellText(QTableView* view, int row, int column) {
  return view->model()->index(row, column).data().toString().toStdString();
}

}  // namespace vantrel::ui
