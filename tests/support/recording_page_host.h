// A PageHost for page tests and benchmarks: a workspace, run state, scripted boxes, navigation
// state and the dialogs of its own. A command's reply is shown by PageHost::ApplyReply, the code
// the window runs; the host records the pages shown, the tree rebuilds, the refreshes and every
// reply, and fills a page under test through the function registered for its page state.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/scripted_prompter.h"
#include "ui/dialogs/dialogs.h"
#include "ui/page_host.h"

namespace vantrel::ui {

class RecordingPageHost : public PageHost {
 public:
  Workspace ws;
  RunState run;
  ScriptedPrompter prompt;
  Prompter* prompter = &prompt;  // what answers the boxes; a test may put another one in
  Navigation nav;
  std::vector<int> shown;  // every page state shown, in order
  int treeRebuilds = 0;
  int refreshes = 0;
  int memoClears = 0;
  std::string header;
  std::vector<EditReply> replies;              // every reply shown, in order
  std::map<int, std::function<void()>> pages;  // page state -> fills the page for it
  std::unique_ptr<Dialogs> dialogs = std::make_unique<Dialogs>(*this, nullptr);

  Workspace& Ws() override { return ws; }
  RunState& Run() override { return run; }
  Prompter& Prompt() override { return *prompter; }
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

  int LastShown() const { return shown.empty() ? -1 : shown.back(); }
  // The Dialog replies shown, in order: what each dialog was opened with.
  std::vector<EditReply> DialogsOpened() const {
    std::vector<EditReply> out;
    for (const EditReply& r : replies) {
      if (r.kind == EditReply::Kind::Dialog) out.push_back(r);
    }
    return out;
  }

 protected:
  void ClearMemos() override { ++memoClears; }
  void ReplyShown(const EditReply& reply) override { replies.push_back(reply); }

 private:
  void Fill() {
    if (auto it = pages.find(nav.pageState); it != pages.end()) it->second();
  }
};

}  // namespace vantrel::ui
