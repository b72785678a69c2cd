# zv_add_tests(<target> [DATABASE] [GUI])
#
# Registers a gtest program with ctest as one test per gtest suite ("<target>:<Suite>", run with
# --gtest_filter=<Suite>.*). The suites are listed after every build (--gtest_list_tests), so a
# new suite needs no listing here. A suite shares one process, so a database suite builds its
# databases once instead of once per test.
#
# Every test runs with TZ=UTC and LANG=C.UTF-8 (LC_ALL and LANGUAGE unset); a test that needs
# another zone or language sets it itself. GUI programs run on the offscreen platform. A suite that
# hangs fails after 600 s instead of holding the whole run.
# DATABASE programs need the template databases of the run (fixture zv_dbtemplate, made once by
# tests/support), which Test::TestDatabases and Test::ScratchDatabase copy instead of building
# each pair from the scripts.
set(ZV_DISCOVER_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ZvDiscoverSuites.cmake)

# Where the run's template databases live: one folder per build tree, so that several build
# trees on one machine (worktrees) never share or drop each other's templates.
string(SHA1 ZV_BUILD_TREE_ID "${PROJECT_BINARY_DIR}")
string(SUBSTRING "${ZV_BUILD_TREE_ID}" 0 12 ZV_BUILD_TREE_ID)
set(ZV_TEST_TEMPLATE_DIR "/tmp/zorvel-tests/template-${ZV_BUILD_TREE_ID}/" CACHE INTERNAL "")

function(zv_add_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "DATABASE;GUI" "" "")
    set(environment "TZ=set:UTC" "LANG=set:C.UTF-8" "LC_ALL=unset:" "LANGUAGE=unset:")
    if(ARG_GUI)
        list(APPEND environment "QT_QPA_PLATFORM=set:offscreen")
    endif()
    set(fixtures)
    if(ARG_DATABASE)
        list(APPEND environment "ZORVEL_TEST_TEMPLATE=set:${ZV_TEST_TEMPLATE_DIR}")
        set(fixtures zv_dbtemplate)
    endif()

    # The properties are written once here; the list written after each build includes them.
    set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
    set(props_file ${base}_properties.cmake)
    set(suites_file ${base}_suites.cmake)
    set(include_file ${base}_include.cmake)
    file(WRITE ${props_file}
        "set(ZV_SUITE_ENVIRONMENT [==[${environment}]==])\n"
        "set(ZV_SUITE_FIXTURES [==[${fixtures}]==])\n")
    file(WRITE ${include_file}
        "if(EXISTS [==[${suites_file}]==])\n"
        "    include([==[${props_file}]==])\n"
        "    include([==[${suites_file}]==])\n"
        "else()\n"
        "    add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
        "endif()\n")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -D EXECUTABLE=$<TARGET_FILE:${target}> -D PREFIX=${target}
            -D OUTPUT=${suites_file} -P ${ZV_DISCOVER_SUITES_SCRIPT}
        BYPRODUCTS ${suites_file}
        COMMENT "Listing the test suites of ${target}"
        VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
