# The library's correctly rounded sine, power of ten and logarithm
# (src/correctly_rounded), for every build, the DLL's tests under Wine and
# the accuracy test alike, with one translation unit per instruction-set
# level, each naming its instruction set in a target pragma.
get_filename_component(KELVRA_MATH_DIR ${CMAKE_CURRENT_LIST_DIR}/../src/correctly_rounded ABSOLUTE)
set(KELVRA_MATH_SOURCES
  ${KELVRA_MATH_DIR}/argument_reduction.cpp
  ${KELVRA_MATH_DIR}/logarithm.cpp
  ${KELVRA_MATH_DIR}/math_tables.cpp
  ${KELVRA_MATH_DIR}/power_of_ten.cpp
  ${KELVRA_MATH_DIR}/sine.cpp
  ${KELVRA_MATH_DIR}/sample_levels.cpp
  ${KELVRA_MATH_DIR}/two_lane_samples.cpp
  ${KELVRA_MATH_DIR}/four_lane_samples.cpp
  ${KELVRA_MATH_DIR}/eight_lane_samples.cpp)
# GCC keeps Windows stacks 16-byte aligned, short of what aligned moves of
# 32- and 64-byte registers ask: the assembler makes every such move unaligned.
set(KELVRA_WINDOWS_VECTOR_FLAGS -Wa,-muse-unaligned-vector-move)
