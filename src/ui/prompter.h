// The one way the window talks to the user through boxes and file dialogs: confirm, warn, inform,
// choose a file to open or to save. Widgets never call QMessageBox or QFileDialog themselves, so
// that tests can answer every box from a script.
#pragma once

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace vantrel::ui {

class Prompter {
 public:
  virtual ~Prompter() = default;

  // A plain message box with OK.
  virtual void Inform(const std::string& text) = 0;
  // A warning with OK.
  virtual void Warn(const std::string& text) = 0;
  // A warning with OK and Cancel; true on OK.
  virtual bool Confirm(const std::string& text) = 0;
  // A question with Yes and No; true on Yes.
  virtual bool Ask(const std::string& text) = 0;
  // A question answered by one of `answers`, each a button; the index of the one pressed.
  // Closing the box without one gives `escape`.
  virtual int Choose(const std::string& text, const std::vector<std::string>& answers,
                     int escape) = 0;
  // The open and save dialogs. `filter` is in the form "Caption|*.ext|Caption|*.*"; the result is
  // the chosen path, or nothing on Cancel. `confirmedOverwrite` tells whether the dialog itself
  // already asked before replacing an existing file.
  virtual std::optional<std::string> ChooseOpen(const std::string& filter) = 0;
  struct SaveChoice {
    std::string path;
    bool confirmedOverwrite = false;
  };
  virtual std::optional<SaveChoice> ChooseSave(const std::string& filter) = 0;
};

// The real boxes and dialogs, parented to `parent`.
class QtPrompter final : public Prompter {
 public:
  explicit QtPrompter(QWidget* parent) : parent_(parent) {}
  void Inform(const std::string& text) override;
  void Warn(const std::string& text) override;
  bool Confirm(const std::string& text) override;
  bool Ask(const std::string& text) override;
  int Choose(const std::string& text, const std::vector<std::string>& answers, int escape) override;
  std::optional<std::string> ChooseOpen(const std::string& filter) override;
  std::optional<SaveChoice> ChooseSave(const std::string& filter) override;

 private:
  QWidget* parent_;
};

// "Caption|*.ext|Caption|*.*" as a Qt name filter list "Caption (*.ext);;Caption (*.*)".
std::string QtNameFilter(const std::string& filter);

}  // namespace vantrel::ui
