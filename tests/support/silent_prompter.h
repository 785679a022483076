// A Prompter that shows nothing, for benchmarks driving pages and windows: confirmations and
// questions are answered yes, choices take their escape entry, file dialogs are cancelled, and a
// warning goes to standard error, since a benchmark that meets one measures something else.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ui/prompter.h"

namespace vantrel::ui {

class SilentPrompter final : public Prompter {
 public:
  void Inform(const std::string&) override {}
  void Warn(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  bool Confirm(const std::string&) override { return true; }
  bool Ask(const std::string&) override { return true; }
  int Choose(const std::string&, const std::vector<std::string>&, int escape) override {
    return escape;
  }
  std::optional<std::string> ChooseOpen(const std::string&) override { return std::nullopt; }
  std::optional<SaveChoice> ChooseSave(const std::string&) override { return std::nullopt; }
};

}  // namespace vantrel::ui
