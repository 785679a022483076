// A PageHost for page tests: a workspace, run state, scripted boxes, navigation state and the
// dialogs of its own. It shows a command's reply as the window does (the box, then the mode,
// tree and page), records the pages shown and the tree rebuilds, and fills a page under test
// through the function registered for its page state.
#pragma once

#include <QComboBox>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scripted_prompter.h"
#include "ui/dialogs/dialogs.h"
#include "ui/page_host.h"

namespace vantrel::ui {

class RecordingPageHost : public PageHost {
 public:
  Workspace ws;
  RunState run;
  ScriptedPrompter prompt;
  Navigation nav;
  std::vector<int> shown;  // every page state shown, in order
  int treeRebuilds = 0;
  int refreshes = 0;
  std::string header;
  std::map<int, std::function<void()>> pages;  // page state -> fills the page for it
  std::unique_ptr<Dialogs> dialogs = std::make_unique<Dialogs>(*this, nullptr);

  Workspace& Ws() override { return ws; }
  RunState& Run() override { return run; }
  Prompter& Prompt() override { return prompt; }
  Navigation& Nav() override { return nav; }
  Dialogs* Dlg() override { return dialogs.get(); }

  void ShowPage(int pageState) override {
    nav.pageState = pageState;
    shown.push_back(pageState);
    Fill();
  }
  void RefreshPage() override {
    ++refreshes;
    Fill();
  }
  void RebuildTree() override { ++treeRebuilds; }
  void SetHeader(const std::string& text) override { header = text; }

  void ApplyReply(const EditReply& r, const std::function<EditReply()>& onConfirm) override {
    using Kind = EditReply::Kind;
    switch (r.kind) {
      case Kind::Message:
        prompt.Inform(r.text);
        break;
      case Kind::Notice:
      case Kind::Error:
        prompt.Warn(r.text);
        break;
      case Kind::Confirm:
        if (prompt.Confirm(r.text) && onConfirm) ApplyReply(onConfirm(), {});
        break;
      case Kind::Dialog:
        dialogs->OpenFor(r);
        break;
      case Kind::None:
        break;
    }
    if (r.mode) nav.editMode = static_cast<uint8_t>(*r.mode);
    if (r.rebuildTree) RebuildTree();
    if (r.page) {
      ShowPage(*r.page);
    } else if (r.refresh) {
      RefreshPage();
    }
  }

  int LastShown() const { return shown.empty() ? -1 : shown.back(); }

 private:
  void Fill() {
    if (auto it = pages.find(nav.pageState); it != pages.end()) it->second();
  }
};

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
