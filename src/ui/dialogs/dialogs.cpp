/*
 * Owns the four reused dialogs, two of them priority dialogs differing only in title and default
 * text, and routes a Dialog reply by its mode.
 */
#include "ui/dialogs/dialogs.h"

namespace vantrel::ui {

Dialogs::Dialogs(PageHost& host, QWidget* parent)
    : varChoice_(std::make_unique<TFormVar2VS>(host, parent)),
      term_(std::make_unique<TFormVar2EF>(host, parent)),
      priority_(std::make_unique<TFormPriority>(host, "Приоритет переменной при управлении", "1",
                                                parent)),
      mvPriority_(std::make_unique<TFormPriority>(host, "Приоритет управления", "0", parent)) {}

Dialogs::~Dialogs() = default;

void Dialogs::OpenFor(const EditReply& reply) {
  const int mode = reply.mode.value_or(0);
  // A reply without a mode counts as 0 and so opens the term dialog.
  if (mode == kEditAddMember || mode == kEditAddInput || mode == kEditAddOutput) {
    varChoice_->Open(reply);
  } else {
    term_->Open(reply.choice, mode, reply.choice.editedTerm, reply.choice.chosen);
  }
}

}  // namespace vantrel::ui
