/*
 * Shows an editing command's reply and loads the current processor's value table, for the window
 * and for page-test hosts alike. ApplyReply shows the box or dialog first, then the timer, memos,
 * edit mode, tree, page and header changes in that order, and calls ReplyShown last.
 */
#include "ui/page_host.h"

#include "import/xls_table.h"
#include "model/datetime.h"
#include "model/text.h"
#include "ui/dialogs/dialogs.h"

namespace vantrel::ui {

void PageHost::ApplyReply(const EditReply& reply, const std::function<EditReply()>& onConfirm) {
  using Kind = EditReply::Kind;
  switch (reply.kind) {
    case Kind::None:
      break;
    case Kind::Message:
      Prompt().Inform(reply.text);
      break;
    case Kind::Notice:
    case Kind::Error:
      Prompt().Warn(reply.text);
      break;
    case Kind::Confirm:
      // The follow-up reply gets no onConfirm, so a second Confirm only shows its box.
      if (Prompt().Confirm(reply.text) && onConfirm) ApplyReply(onConfirm(), {});
      break;
    case Kind::Dialog:
      if (Dialogs* dialogs = Dlg()) dialogs->OpenFor(reply);
      break;
  }
  // The grids' column headers are computed with their cells, so a reset of the headers needs
  // nothing more here.
  if (reply.timerIntervalMs) {
    Run().runInterval = *reply.timerIntervalMs;
    // An interval of 0 is stored and turns the run timer off.
    Run().runTimerEnabled = *reply.timerIntervalMs > 0;
  }
  if (reply.clearMemos) ClearMemos();
  if (reply.mode) Nav().editMode = static_cast<uint8_t>(*reply.mode);
  if (reply.rebuildTree) RebuildTree();
  // A page to show wins; refresh is ignored then, since ShowPage fills the page anyway.
  if (reply.page) {
    ShowPage(*reply.page);
  } else if (reply.refresh) {
    RefreshPage();
  }
  if (reply.clearHeader) SetHeader({});
  ReplyShown(reply);
}

bool LoadCurrentValueTable(PageHost& host) {
  Workspace& ws = host.Ws();
  TProcessor* proc = ws.CurrentProc();
  // With no current processor nothing is loaded and nothing is shown.
  if (!proc) return false;
  CellTextOptions text;
  text.separator = DecimalSeparator();
  text.dates = DateTimeFormatFromLocale();
  if (const Status s = XlsLoadTable(ws.CurApp, *proc, host.ValueTable(), text); !s) {
    host.Prompt().Warn(s.message());
    return false;
  }
  return true;
}

}  // namespace vantrel::ui
