# Helpers shared by every folder's CMakeLists.txt.

# dm_library(name SOURCES a.cpp ... DEPS lib ...): a static library of one subsystem.
# Sources include each other as "folder/Unit.h" from src/.
function(dm_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# dm_test(name SOURCES a.cpp ... DEPS lib ...): a GoogleTest program whose cases CTest runs
# one by one; every case starts in a fresh temporary user folder whether it runs alone or
# the program runs whole (see tests/support/TestMain.cpp).
function(dm_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} dm_testmain GTest::gmock)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# dm_program(name SOURCES a.cpp ... DEPS lib ...): a program of the build (tools, runners).
function(dm_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# dm_fuzz_target(name SOURCES a.cpp ... DEPS lib ... CORPUS dir [INCLUDES dir ...]): a fuzz target
# (a file defining LLVMFuzzerTestOneInput). Every build replays its corpus as the CTest test
# FuzzReplay.<name>; a clang build with DUELMOOR_FUZZ=ON also makes the libFuzzer program fuzz_<name>,
# built when asked for by name (its command line is libFuzzer's own).
function(dm_fuzz_target name)
    cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS;INCLUDES" ${ARGN})
    add_executable(fuzz_${name}_replay ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplay.cpp)
    target_include_directories(fuzz_${name}_replay PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests
                                                           ${ARG_INCLUDES})
    target_link_libraries(fuzz_${name}_replay PRIVATE ${ARG_DEPS})
    add_test(NAME FuzzReplay.${name} COMMAND fuzz_${name}_replay ${ARG_CORPUS})
    set_tests_properties(FuzzReplay.${name} PROPERTIES TIMEOUT 120)
    if(DUELMOOR_FUZZ)
        target_link_options(fuzz_${name}_replay PRIVATE -fsanitize=fuzzer-no-link)
        add_executable(fuzz_${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
        target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${ARG_INCLUDES})
        target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
    endif()
endfunction()
