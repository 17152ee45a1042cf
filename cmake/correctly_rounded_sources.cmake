# The library's correctly rounded sine, power of ten and logarithm
# (src/correctly_rounded), for every build, the DLL's tests under Wine and
# the accuracy test alike.
get_filename_component(KELVRA_MATH_DIR ${CMAKE_CURRENT_LIST_DIR}/../src/correctly_rounded ABSOLUTE)
set(KELVRA_MATH_SOURCES
  ${KELVRA_MATH_DIR}/argument_reduction.cpp
  ${KELVRA_MATH_DIR}/logarithm.cpp
  ${KELVRA_MATH_DIR}/math_tables.cpp
  ${KELVRA_MATH_DIR}/power_of_ten.cpp
  ${KELVRA_MATH_DIR}/sine.cpp)
