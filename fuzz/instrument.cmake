# Instrumented builds, both off by default so the normal build is untouched.
#   VANTREL_SANITIZE  every library, program and test with AddressSanitizer and
#                     UndefinedBehaviorSanitizer; any report stops the program (scripts/sanitize).
#   VANTREL_FUZZ      the same sanitizers plus libFuzzer's coverage in every library, and the
#                     fuzz targets of fuzz/ (clang only; scripts/fuzz).
option(VANTREL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VANTREL_FUZZ "Build the libFuzzer targets (clang)" OFF)

# A real that does not fit the integer it is converted to is undefined behaviour too, but GCC
# leaves that check out of "undefined"; readers of numbers from files are where it would bite.
if(VANTREL_SANITIZE OR VANTREL_FUZZ)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                      -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

if(VANTREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VANTREL_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++-14)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
