include(GoogleTest)

# quillora_add_test(NAME SOURCES ... LIBS ... [GUI])
# GUI tests get a QApplication from the shared test main, on Qt's offscreen platform unless QT_QPA_PLATFORM says
# otherwise. (One environment entry only: gtest_discover_tests splits a list into separate properties.)
function(quillora_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} quillora_test_support GTest::gtest GTest::gmock)
    if(ARG_GUI)
        target_link_libraries(${name} PRIVATE quillora_test_main_gui)
    else()
        target_link_libraries(${name} PRIVATE quillora_test_main)
    endif()
    target_compile_definitions(${name} PRIVATE QUILLORA_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
                                               QUILLORA_BINARY_DIR="${PROJECT_BINARY_DIR}")
    quillora_target_warnings(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "QUILLORA_DATA_DIR=${QUILLORA_DATA_BUILD_DIR}")
endfunction()
