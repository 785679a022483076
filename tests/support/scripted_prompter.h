// A Prompter answered from a script: every box is recorded, confirmations and questions take the
// next scripted answer (true when none is left), choices the next scripted index, and file
// dialogs return the next scripted path.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "ui/prompter.h"

namespace vantrel::ui {

class ScriptedPrompter final : public Prompter {
 public:
  struct Box {
    std::string kind;  // "inform", "warn", "confirm", "ask", "choose"
    std::string text;
  };
  std::vector<Box> boxes;
  std::deque<bool> answers;
  std::deque<int> choices;
  std::deque<std::optional<std::string>> openPaths;
  std::deque<std::optional<SaveChoice>> savePaths;

  void Inform(const std::string& text) override { boxes.push_back({"inform", text}); }
  void Warn(const std::string& text) override { boxes.push_back({"warn", text}); }
  bool Confirm(const std::string& text) override {
    boxes.push_back({"confirm", text});
    return Next();
  }
  bool Ask(const std::string& text) override {
    boxes.push_back({"ask", text});
    return Next();
  }
  // Takes the next scripted choice, or `escape` when none is left.
  int Choose(const std::string& text, const std::vector<std::string>&, int escape) override {
    boxes.push_back({"choose", text});
    if (choices.empty()) return escape;
    const int c = choices.front();
    choices.pop_front();
    return c;
  }
  std::optional<std::string> ChooseOpen(const std::string&) override {
    if (openPaths.empty()) return std::nullopt;
    auto p = openPaths.front();
    openPaths.pop_front();
    return p;
  }
  std::optional<SaveChoice> ChooseSave(const std::string&) override {
    if (savePaths.empty()) return std::nullopt;
    auto p = savePaths.front();
    savePaths.pop_front();
    return p;
  }
  // The text of the last box, or empty.
  std::string Last() const { return boxes.empty() ? std::string() : boxes.back().text; }

 private:
  bool Next() {
    if (answers.empty()) return true;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
};

}  // namespace vantrel::ui
