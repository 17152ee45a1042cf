# The DLL's own sine, power of ten and logarithm (src/platform/sse2_math),
# for the DLL, its tests under Wine and the host's accuracy test alike.
get_filename_component(KELVRA_SSE2_MATH_DIR ${CMAKE_CURRENT_LIST_DIR}/../src/platform/sse2_math ABSOLUTE)
set(KELVRA_SSE2_MATH_SOURCES
  ${KELVRA_SSE2_MATH_DIR}/argument_reduction.cpp
  ${KELVRA_SSE2_MATH_DIR}/logarithm.cpp
  ${KELVRA_SSE2_MATH_DIR}/math_tables.cpp
  ${KELVRA_SSE2_MATH_DIR}/power_of_ten.cpp
  ${KELVRA_SSE2_MATH_DIR}/sine.cpp)
