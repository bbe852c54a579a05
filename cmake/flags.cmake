# Every target links nlgc_flags. The results are bit-exact only when each operation is
# rounded on its own, so multiply-adds must never be fused and no fast-math is allowed.
add_library(nlgc_flags INTERFACE)
target_compile_options(nlgc_flags INTERFACE
  -ffp-contract=off -fno-fast-math -Wall -Wextra)
if(NLGC_WERROR)
  target_compile_options(nlgc_flags INTERFACE -Werror)
endif()

# AddressSanitizer + UndefinedBehaviorSanitizer for the whole tree (CI's second build);
# undefined behaviour ends the program instead of being reported and passed over.
if(NLGC_SANITIZE)
  set(NLGC_SANITIZERS -fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  target_compile_options(nlgc_flags INTERFACE ${NLGC_SANITIZERS})
  target_link_options(nlgc_flags INTERFACE ${NLGC_SANITIZERS})
endif()

# The fuzz build: coverage for libFuzzer and the same sanitizers on every target.
if(NLGC_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "NLGC_FUZZ needs clang++ (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  set(NLGC_FUZZ_SANITIZERS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined)
  target_compile_options(nlgc_flags INTERFACE ${NLGC_FUZZ_SANITIZERS})
  target_link_options(nlgc_flags INTERFACE -fsanitize=address,undefined)
endif()
