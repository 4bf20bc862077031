# Helpers shared by every folder's CMakeLists.txt.

# Registers the test binary `name` with ctest: its labels, a timeout (default 300 s) and the
# environment every test gets (where the programs of this build and the sources are, and
# the test's own variables). Binaries with the tsan label are also part of the
# morlec_tsan_tests target that the ThreadSanitizer build makes.
function(_morlec_register_test name timeout labels env)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT timeout)
        set(timeout 300)
    endif()
    set(all_env "MORLEC_BIN_DIR=${CMAKE_BINARY_DIR}/bin;MORLEC_SOURCE_DIR=${CMAKE_SOURCE_DIR};${env}")
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${timeout}
                         ENVIRONMENT "${all_env}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if("tsan" IN_LIST labels)
        add_dependencies(morlec_tsan_tests ${name})
    endif()
endfunction()

# morlec_test(<name> SOURCES ... LIBS ... LABELS unit|e2e|tsan ... [ENV VAR=value ...]
#             [TIMEOUT seconds])
# One GoogleTest binary under build/tests, registered with ctest under its labels.
function(morlec_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    _morlec_register_test(${name} "${T_TIMEOUT}" "${T_LABELS}" "${T_ENV}")
endfunction()

# morlec_gui_test(<name> SOURCES ... LIBS ... [LABELS ...] [ENV VAR=value ...]
#                 [TIMEOUT seconds])
# One QTest binary under build/tests (its main from QTEST_MAIN), with moc run over its
# sources, registered with ctest under the label gui. It runs without a display: the
# offscreen platform plugin is set for it. Only in a build with MORLEC_GUI.
function(morlec_gui_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    if(NOT MORLEC_GUI)
        return()
    endif()
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Widgets Qt6::Test Threads::Threads)
    _morlec_register_test(${name} "${T_TIMEOUT}" "gui;${T_LABELS}" "QT_QPA_PLATFORM=offscreen;MORLEC_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots;${T_ENV}")
endfunction()

# morlec_fuzzer(<name> SOURCES ... LIBS ...): a libFuzzer target under build/fuzz, only in
# the fuzz build. Its seed corpus lives in tests/fuzz/corpus/<name>.
function(morlec_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT MORLEC_FUZZ)
        return()
    endif()
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS} Threads::Threads)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(morlec_fuzzers ${name})
endfunction()

# morlec_benchmark(<name> SOURCES ... LIBS ...): a Google Benchmark binary under build/bench,
# only when MORLEC_BENCH is on and the library is installed.
function(morlec_benchmark name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT MORLEC_BENCH OR NOT benchmark_FOUND)
        return()
    endif()
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    add_dependencies(morlec_benchmarks ${name})
endfunction()
