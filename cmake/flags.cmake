# Every target links nlgc_flags. The results are bit-exact only when each operation is
# rounded on its own, so multiply-adds must never be fused and no fast-math is allowed.
add_library(nlgc_flags INTERFACE)
target_compile_options(nlgc_flags INTERFACE
  -ffp-contract=off -fno-fast-math -Wall -Wextra)
if(NLGC_WERROR)
  target_compile_options(nlgc_flags INTERFACE -Werror)
endif()
