# Run after a test program is built (see ZvTests.cmake): lists its gtest suites and writes one
# ctest test per suite into OUTPUT. Arguments: EXECUTABLE, PREFIX, OUTPUT.
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60
    ENCODING UTF-8)
if(NOT result EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "Listing the tests of ${EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()

# Suite lines start in the first column and end with "." (a typed or parameterized suite adds
# "  # TypeParam = ..."); test lines are indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
        set(suite "${CMAKE_MATCH_1}")
        set(name "${PREFIX}:${suite}")
        string(APPEND content
            "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==] --gtest_color=no)\n"
            "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT_MODIFICATION \"\${ZV_SUITE_ENVIRONMENT}\"\n"
            "    TIMEOUT 600 FIXTURES_REQUIRED \"\${ZV_SUITE_FIXTURES}\")\n")
    endif()
endforeach()
if(content STREQUAL "")
    message(FATAL_ERROR "${EXECUTABLE} lists no test suites:\n${listing}")
endif()
file(WRITE "${OUTPUT}.new" "${content}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
