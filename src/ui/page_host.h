// What a page of the main window may ask of the window: the model, the boxes, the navigation
// state, showing another page, rebuilding the tree, and showing an editing command's reply.
// Pages are thin: they show what the editing and engine functions compute and hand the user's
// commands to them; the window (TMainForm) implements this for the real program, and page tests
// use a recording host. A reply is shown by one piece of code, here, for both.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "editing/edit_reply.h"
#include "import/xls_table.h"
#include "model/workspace.h"
#include "sim/run_control.h"
#include "ui/prompter.h"

namespace vantrel::ui {

class Dialogs;

// The navigation state the window keeps besides the model roots of the workspace.
struct Navigation {
  int pageState = kPageStart;
  uint8_t editMode = 0;
  std::string lastFileName;  // the name chosen in the last application file dialog
};

class PageHost {
 public:
  virtual ~PageHost() = default;

  virtual Workspace& Ws() = 0;
  virtual RunState& Run() = 0;
  virtual Prompter& Prompt() = 0;
  virtual Navigation& Nav() = 0;

  // Page state := `pageState`, then the page of that state is shown and filled.
  virtual void ShowPage(int pageState) = 0;
  // Fills the page that is shown again.
  virtual void RefreshPage() = 0;
  virtual void RebuildTree() = 0;
  // Shows an editing command's reply: its box (a Confirm reply runs `onConfirm` on OK and shows
  // that reply in turn) or the dialog a Dialog reply opens, then the timer interval, memos, edit
  // mode, tree, page or refresh and header it asks for.
  void ApplyReply(const EditReply& reply, const std::function<EditReply()>& onConfirm = {});
  // The header label above the pages.
  virtual void SetHeader(const std::string& text) = 0;
  // The dialogs the pages open (created once by the window and reused); none in a host that
  // has no dialogs, where nothing opens.
  virtual Dialogs* Dlg() { return nullptr; }
  // "Обновить ОРС-связи": the current processor's plant connections are rebuilt as the switch on
  // the simulation page does.
  virtual void OpcRefresh() {}
  // Sources or links of the current processor were added, changed or deleted: connections that
  // carried them are closed, so no item outlives the link it was made for.
  virtual void OpcLinksChanged() {}
  // The value table of the table window (`XlsTable`): one per workbench, tagged with the
  // processor and file it was read for (XlsTableIsFor), so a processor never takes another's.
  XlsTable& ValueTable() { return valueTable_; }

 protected:
  // A reply's clearMemos: the start page's two memos (a host without them has nothing to clear).
  virtual void ClearMemos() {}
  // Every reply once it is shown: the window shows the applications' changed marks.
  virtual void ReplyShown(const EditReply&) {}

 private:
  XlsTable valueTable_;
};

// Loads the current processor's value table with the locale's decimal separator and date
// format; a failure is shown through the host's prompter. False when nothing was loaded.
bool LoadCurrentValueTable(PageHost& host);

}  // namespace vantrel::ui
