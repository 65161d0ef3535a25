# The sanitizer build (make test-asan) and the fuzz build (make fuzz) share one
# build folder and these flags: every library and test is compiled with
# AddressSanitizer and UndefinedBehaviorSanitizer, Q_ASSERT is kept in release
# code, and undefined behaviour stops the program instead of only printing.
# With TAVO_FUZZ the code is also instrumented for libFuzzer's coverage; only
# the fuzz targets link the fuzzer's own main.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The sanitizer and fuzz builds need clang (CXX=clang++).")
endif()
set(_tavo_sanitize address,undefined)
add_compile_options(-fsanitize=${_tavo_sanitize} -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer -DQT_FORCE_ASSERTS)
add_link_options(-fsanitize=${_tavo_sanitize})
if(TAVO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
