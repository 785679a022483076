// The simulation page's commands that change the model: the check boxes of "Параметры", "OK" of
// "Нач.условия" and the value dialog's "Изменить". Like every editing command they hand back a
// reply for the window to show, so that the application's changed mark follows them.
#pragma once

#include "editing/dialog_target.h"
#include "editing/edit_reply.h"
#include "model/workspace.h"
#include "sim/sim_page_grids.h"

namespace vantrel {

// "Режим отладки (ускоренная работа)": SimMode of the current application.
EditReply EditSimMode(Workspace& ws, bool on);
// "Обнулять смещения при сбросе на нач. условия": InitInnoToZero of the current processor.
EditReply EditInitInnoToZero(Workspace& ws, bool on);
// "При нажатии на "Старт" запускать": every processor of the application (PacketGo) or only
// the current one.
EditReply EditPacketGo(Workspace& ws, bool allProcessors);

// "OK" on "Нач.условия" of the current processor (ApplyInitialConditions): the tree rebuilt, since
// names may have changed, and the page filled again. A start value that is no number is an Error
// with its cell in badField (column) and badRow.
EditReply EditInitialConditions(Workspace& ws,
                                const std::vector<std::array<std::string, 4>>& texts);

// "Изменить" of the value dialog opened for `target`'s variable: the edits as ValueDialogApply
// takes them, the page filled again afterwards. A text that is no number is an Error naming its
// field (ValueDialogField in badField).
TargetRun ValueDialogOk(Workspace& ws, const DialogTarget& target, const ValueDialogEdits& edits);

}  // namespace vantrel
