# Synthesis output depends on every operation rounding to double on its own:
# no fused multiply-add, and on 32-bit x86 no 80-bit x87 intermediates. The
# flags are chosen by what the target is (a -m32 build on a 64-bit host
# included) and only where the compiler takes them.
#
# kelvra_exact_float_flags(OUT_VAR): the compile options, as a list.
include(CheckCXXCompilerFlag)
function(kelvra_exact_float_flags out_var)
  set(flags "")
  check_cxx_compiler_flag(-ffp-contract=off KELVRA_HAS_FP_CONTRACT_OFF)
  if(KELVRA_HAS_FP_CONTRACT_OFF)
    list(APPEND flags -ffp-contract=off)
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|x86_64|AMD64|amd64)$")
    set(CMAKE_REQUIRED_FLAGS -msse2)
    check_cxx_compiler_flag(-mfpmath=sse KELVRA_HAS_SSE2_MATH)
    if(KELVRA_HAS_SSE2_MATH)
      list(APPEND flags -msse2 -mfpmath=sse)
    endif()
  endif()
  set(${out_var} ${flags} PARENT_SCOPE)
endfunction()
