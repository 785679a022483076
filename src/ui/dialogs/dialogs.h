// The dialogs the pages open: created once by the window (as a member, so that they go before
// it) and reused for every opening, as the workbench's secondary windows are.
#pragma once

#include <memory>

#include "editing/edit_reply.h"
#include "ui/dialogs/priority_dialog.h"
#include "ui/dialogs/term_dialog.h"
#include "ui/dialogs/var_choice_dialog.h"
#include "ui/page_host.h"

class QWidget;

namespace vantrel::ui {

class Dialogs {
 public:
  Dialogs(PageHost& host, QWidget* parent);
  ~Dialogs();
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;

  TFormVar2VS& VarChoice() { return *varChoice_; }
  TFormVar2EF& Term() { return *term_; }
  TFormPriority& Priority() { return *priority_; }      // an output's, in the last grid row
  TFormPriority& MVPriority() { return *mvPriority_; }  // an input's, in the last grid column

  // Opens the dialog a command's Dialog reply asks for: the term dialog for an estimator term,
  // the variable choice for a set member or a matrix input or output.
  void OpenFor(const EditReply& reply);

 private:
  std::unique_ptr<TFormVar2VS> varChoice_;
  std::unique_ptr<TFormVar2EF> term_;
  std::unique_ptr<TFormPriority> priority_;
  std::unique_ptr<TFormPriority> mvPriority_;
};

}  // namespace vantrel::ui
