// The main window's own texts: its title, the start page's memo, the status bar's panels and the
// header label above the pages. Computed here so that tests read them without a window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/workspace.h"

namespace vantrel {

inline constexpr std::string_view kProductName = "Vantrel Design";
inline constexpr std::string_view kStatusHint =
    "Двойной щелчок по таблице открывает свойства выделенного элемента";
// The line the start page's "Проверка" adds to the memo, spelt as the program has always shown it.
inline constexpr std::string_view kCheckLine = "Прроверка ОК";

// The start page's memo: the product's full name in Russian and in English, its version line and
// a rule of 56 "_".
std::vector<std::string> StartMemoLines();

// The status bar's right panel: "Версия " + the version text + six blanks.
std::string StatusVersionText();

// The header label: name, four blanks, comment.
std::string HeaderText(std::string_view name, std::string_view comment);
// An application's header: its HeaderText, five more blanks and its file name.
std::string AppHeaderText(const TApp& app);

// "Vantrel Design", preceded by the current application's file name (without folders) and " — "
// once it has one, the name marked "*" when the application has changes its file does not hold
// (`unsaved`); one never saved but changed is named by its own name, marked. The product's name
// comes last, where desktops put the program's name, so that a
// platform which adds the program's name to a title that does not end with it adds nothing.
std::string WindowTitle(const Workspace& ws, bool unsaved = false);

}  // namespace vantrel
