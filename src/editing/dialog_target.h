// What a dialog that stays open beside the main window was opened for, held by identity: the
// application, the processor, the set, matrix or estimator, and the variable. While the dialog
// is open the user may delete any of them or move to another processor; its "OK" acts on the
// object it was opened for or, when that is gone or no longer current, on nothing, and says so.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "editing/edit_reply.h"
#include "model/workspace.h"

namespace vantrel {

enum class TargetItem : uint8_t { None, Set, Matrix, Estimator };

struct DialogTarget {
  uint64_t app = 0;  // TApp::Serial
  int proc = 0;      // TProcessor::Order
  TargetItem kind = TargetItem::None;
  // The item's identity and record: estimators read from a file all have identity 0, so the
  // record's address tells them apart (it is only compared, never followed).
  int itemOrder = 0;
  uintptr_t itemRecord = 0;
  int var = 0;  // Order of the variable, 0: none
};

// The current application and processor, the current item as a `kind`, and variable `varPos`
// (0: none).
DialogTarget CurrentTarget(Workspace& ws, TargetItem kind, int varPos = 0);

enum class TargetState { Ok, Gone, ProcessorChanged };

struct TargetRun {
  TargetState state = TargetState::Ok;
  EditReply reply;
};

// Runs `command` with the target's item and variable as the current ones (CurItem, CurVar),
// then puts the selection back. When the target is gone, or the current processor is not the
// target's, nothing runs and the reply is a notice saying why.
TargetRun RunOnTarget(Workspace& ws, const DialogTarget& target,
                      const std::function<EditReply()>& command);

inline constexpr std::string_view kTargetGoneMessage =
    "Объект, для которого было открыто окно, удалён. Ничего не изменено.";
inline constexpr std::string_view kProcessorChangedMessage =
    "Окно было открыто для другого процессора. Ничего не изменено.";
inline constexpr std::string_view kVariableGoneMessage =
    "Выбранная переменная удалена. Ничего не изменено.";

}  // namespace vantrel
