#include <gtest/gtest.h>

#include "editing/app_file_names.h"

namespace vantrel {
namespace {

TEST(AppFileNames, SaveAsAppendsTheExtensionUnlessTheNameHasIt) {
  for (const auto& [chosen, written] : std::initializer_list<std::pair<const char*, const char*>>{
           {"plant", "plant.flt"},
           {"plant.flt", "plant.flt"},
           {"plant.FLT", "plant.FLT.flt"},
           {"plantflt", "plantflt.flt"},  // the load command would refuse "plantflt"
           {"/home/u/my.data/plant", "/home/u/my.data/plant.flt"},
           {"plant.txt", "plant.txt.flt"}}) {
    EXPECT_EQ(SaveAsFileName(chosen), written) << chosen;
  }
}

TEST(AppFileNames, LoadTakesOnlyFltFilesInAnyCase) {
  for (const auto& [path, ok] :
       std::initializer_list<std::pair<const char*, bool>>{{"plant.flt", true},
                                                           {"PLANT.FLT", true},
                                                           {"C:\\my.data\\plant.flt", true},
                                                           {"/home/u/my.data/plant.Flt", true},
                                                           {"plant.txt", false},
                                                           {"plant", false},
                                                           {"/home/u/my.data/plant", false},
                                                           {"plant.flt.bak", false},
                                                           {"plant.flt2", false},
                                                           {"plantflt", false}}) {
    EXPECT_EQ(AppFileTypeOk(path), ok) << path;
  }
}

TEST(AppFileNames, AskBeforeReplacingWhatTheDialogDidNotConfirm) {
  struct Case {
    bool exists, confirmed, appended, ask;
  };
  for (const Case c : {Case{false, false, false, false}, Case{false, false, true, false},
                       Case{true, true, false, false}, Case{true, false, false, true},
                       Case{true, true, true, true}, Case{true, false, true, true}}) {
    EXPECT_EQ(AskBeforeReplacing(c.exists, c.confirmed, c.appended), c.ask)
        << c.exists << c.confirmed << c.appended;
  }
  EXPECT_EQ(ReplaceFileQuestion("/tmp/x/plant.flt"), "Файл plant.flt уже существует. Заменить?");
}

}  // namespace
}  // namespace vantrel
