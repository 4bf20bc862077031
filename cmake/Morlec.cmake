# Helpers shared by every folder's CMakeLists.txt.

# morlec_test(<name> SOURCES ... LIBS ... LABELS unit|gui|e2e|tsan ... [ENV VAR=value ...])
# One GoogleTest binary, registered with ctest under its labels. Binaries with the tsan
# label are also part of the morlec_tsan_tests target that the ThreadSanitizer build makes.
function(morlec_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set(env "MORLEC_BIN_DIR=${CMAKE_BINARY_DIR}/bin;MORLEC_SOURCE_DIR=${CMAKE_SOURCE_DIR};${T_ENV}")
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                         ENVIRONMENT "${env}")
    if("tsan" IN_LIST T_LABELS)
        add_dependencies(morlec_tsan_tests ${name})
    endif()
endfunction()

# morlec_gui_test(<name> SOURCES ... LIBS ... [LABELS ...] [ENV VAR=value ...])
# One QTest binary of the window layer under the offscreen platform, labelled gui. Its
# screenshots go to build/screenshots.
function(morlec_gui_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    if(NOT MORLEC_GUI)
        return()
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test Qt6::Widgets Threads::Threads)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                          AUTOMOC ON)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set(env "QT_QPA_PLATFORM=offscreen;MORLEC_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
            "MORLEC_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
            "MORLEC_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots;${T_ENV}")
    set_tests_properties(${name} PROPERTIES LABELS "gui;${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                         ENVIRONMENT "${env}")
endfunction()

# morlec_fuzzer(<name> SOURCES ... LIBS ...): a libFuzzer target, only in the fuzz build.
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

# morlec_benchmark(<name> SOURCES ... LIBS ...): a Google Benchmark binary under build/bench.
function(morlec_benchmark name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT benchmark_FOUND)
        return()
    endif()
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    add_dependencies(morlec_benchmarks ${name})
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt, so each helper folder
# (tests/unit/utils, tests/e2e/tavrix, ...) is owned by the code it tests. Folders named as
# arguments are added first (libraries the others link), the rest in name order.
macro(morlec_add_subfolders)
    set(_first ${ARGN})
    foreach(_child ${_first})
        add_subdirectory(${_child})
    endforeach()
    file(GLOB _children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT _children)
    foreach(_child ${_children})
        if(NOT _child IN_LIST _first AND IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child}
           AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
            add_subdirectory(${_child})
        endif()
    endforeach()
endmacro()
