// What an editing command hands back to the window: the box to show (a message, a notice, a
// confirmation, a conversion error or the variable-choice dialog), the page and edit mode to go
// to, and what to refresh. The commands change the model; the window only shows the reply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// Page states of the main window.
enum : int {
  kPageStart = 0,
  kPageApp = 1,
  kPageProc = 2,
  kPageSet = 3,
  kPageVar = 14,
  kPageSim = 18,
  kPageEF = 21,
  kPageLinks = 23,  // set by the link commands; no page of its own is shown for it
  kPageTun = 24,
  kPageRelProp = 25,  // the relation page, opened from a relation of the matrix page
};

// Edit modes of the pages and dialogs.
enum : uint8_t {
  kEditNewVar = 1,
  kEditAddTerm = 1,  // the term dialog adds a new term
  kEditVar = 2,
  kEditNewEF = 10,
  kEditNewSet = 11,
  kEditNewTun = 14,
  kEditSetVar = 18,
  kEditAddMember = 19,
  kEditAddInput = 20,
  kEditAddOutput = 21,
  kEditFreeTerm = 25
};

// The contents of the variable-choice dialog and of the term dialog: the positions of the
// variables offered, in the order shown, their identities (`Order`) and their texts
// "name(role)". The dialog stays open while the user edits: its "Добавить" or "OK" finds the
// chosen variable again by its identity, since a deletion meanwhile moves the positions.
struct Choice {
  std::string title;
  std::vector<int> positions;
  std::vector<int> orders;
  std::vector<std::string> texts;
  std::string coefficient;  // the term dialog's coefficient field
  // The term dialog opened on a term of the estimator: that term (0: a new or the free term) and
  // the entry of the list shown chosen (-1: none).
  int editedTerm = 0;
  int chosen = -1;
};

struct EditReply {
  enum class Kind {
    None,     // nothing to show
    Message,  // a plain message box
    Notice,   // a warning with OK
    Confirm,  // a warning with OK and Cancel; OK runs the command's apply step
    Error,    // a conversion error of a typed text; the command changed nothing
    Dialog    // open the choice (or term) dialog with `choice`
  };
  Kind kind = Kind::None;
  std::string text;

  std::optional<int> page;  // page state to show afterwards; empty: stay
  std::optional<int> mode;  // edit mode afterwards; empty: unchanged
  bool rebuildTree = false;
  bool refresh = false;                // fill the current page again
  bool clearMemos = false;             // the two memos of the start page
  bool clearHeader = false;            // the header label above the pages
  bool resetHeaders = false;           // the column headers of the page grids
  std::optional<int> timerIntervalMs;  // the run timer's new interval
  Choice choice;                       // for Kind::Dialog
  // For an Error about a typed field: which field it was, in the command's own numbering (a
  // field of the page, or a grid's column with `badRow` its row), so that the window can mark
  // it. -1: no field.
  int badField = -1;
  int badRow = 0;
};

// A reply that only shows a box of the given kind with the given text.
inline EditReply Say(EditReply::Kind kind, std::string text) {
  EditReply r;
  r.kind = kind;
  r.text = std::move(text);
  return r;
}

// The Error reply of a typed field that was refused; `message` names the field.
inline EditReply Refused(std::string message, int field, int row = 0) {
  EditReply r = Say(EditReply::Kind::Error, std::move(message));
  r.badField = field;
  r.badRow = row;
  return r;
}

// What a dialog's "Добавить" or "OK" says when the variable chosen in its list was deleted while
// the dialog was open.
inline constexpr const char* kCandidateGone =
    "Выбранная переменная удалена из процессора. Откройте список заново.";

}  // namespace vantrel
