# QUODEX_FUZZ: builds the libFuzzer targets in fuzz/. They need clang; the
# whole build is then instrumented for coverage and checked by
# AddressSanitizer and UndefinedBehaviorSanitizer, so that a fault inside
# the library stops the fuzzer with its stack.
option(QUODEX_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)

if(QUODEX_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "QUODEX_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
