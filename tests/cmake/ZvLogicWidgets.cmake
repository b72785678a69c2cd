# The logic libraries stay free of Qt Widgets: two tests.
#   zv_logic_links_no_widgets: no logic test program loads libQt6Widgets (ldd).
#   zv_logic_includes_no_widgets: no source of a logic library, nor of a library it links,
#     includes a header of Qt Widgets or of Qt print support (which loads Widgets), and none of
#     them links either module.
# The sources are read from the libraries themselves, so a file added to a logic library is
# checked without being listed here.
set(ZV_LOGIC_LIBRARIES zv_core zv_tables zv_backoffice zv_print zv_fb zv_xlsx)
set(ZV_LOGIC_TEST_PROGRAMS test_core test_tables test_backoffice test_print test_fb test_xlsx)
set(ZV_WIDGET_MODULES Qt6::Widgets Qt6::PrintSupport)

# Every target `target` links, itself included, through LINK_LIBRARIES and
# INTERFACE_LINK_LIBRARIES (generator expressions other than LINK_ONLY are left out).
function(zv_link_closure out)
    set(pending ${ARGN})
    set(seen)
    while(pending)
        list(POP_FRONT pending target)
        if(NOT TARGET ${target})
            continue()
        endif()
        get_target_property(aliased ${target} ALIASED_TARGET)
        if(aliased)
            set(target ${aliased})
        endif()
        if(target IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${target})
        get_target_property(type ${target} TYPE)
        set(links)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${target} LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND links ${interface})
        endif()
        foreach(link ${links})
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(NOT link MATCHES "^\\$<" AND TARGET ${link})
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(zv_add_logic_widget_checks)
    zv_link_closure(closure ${ZV_LOGIC_LIBRARIES})
    set(sources)
    set(forbidden_links)
    foreach(target ${closure})
        foreach(module ${ZV_WIDGET_MODULES})
            get_target_property(real ${module} ALIASED_TARGET)
            if(target STREQUAL module OR (real AND target STREQUAL real))
                list(APPEND forbidden_links ${module})
            endif()
        endforeach()
        get_target_property(imported ${target} IMPORTED)
        if(imported)
            continue()
        endif()
        get_target_property(dir ${target} SOURCE_DIR)
        get_target_property(files ${target} SOURCES)
        if(NOT files)
            continue()
        endif()
        foreach(file ${files})
            if(file MATCHES "^\\$<" OR NOT file MATCHES "\\.(cpp|h)$")
                continue()
            endif()
            cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${dir} NORMALIZE)
            if(EXISTS ${file})
                list(APPEND sources ${file})
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES sources)
    list(REMOVE_DUPLICATES forbidden_links)

    # The header folders of the forbidden modules, and those of the modules whose headers the
    # forbidden folders forward to (QtWidgets/qaction.h is QtGui's).
    set(forbidden_dirs)
    foreach(module_header Widgets:QWidget PrintSupport:QPrinter)
        string(REPLACE ":" ";" pair ${module_header})
        list(GET pair 0 module)
        list(GET pair 1 header)
        get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
        find_path(ZV_QT_${module}_HEADERS ${header} PATHS ${dirs} NO_DEFAULT_PATH NO_CACHE REQUIRED)
        list(APPEND forbidden_dirs ${ZV_QT_${module}_HEADERS})
    endforeach()
    set(allowed_dirs)
    foreach(module_header Core:QString Gui:QPainter)
        string(REPLACE ":" ";" pair ${module_header})
        list(GET pair 0 module)
        list(GET pair 1 header)
        get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
        find_path(ZV_QT_${module}_HEADERS ${header} PATHS ${dirs} NO_DEFAULT_PATH NO_CACHE REQUIRED)
        list(APPEND allowed_dirs ${ZV_QT_${module}_HEADERS})
    endforeach()

    set(list_file ${PROJECT_BINARY_DIR}/logic_sources.cmake)
    file(WRITE ${list_file}
        "set(SOURCES [==[${sources}]==])\n"
        "set(FORBIDDEN_DIRS [==[${forbidden_dirs}]==])\n"
        "set(ALLOWED_DIRS [==[${allowed_dirs}]==])\n"
        "set(FORBIDDEN_LINKS [==[${forbidden_links}]==])\n"
        "set(LIBRARIES [==[${closure}]==])\n")
    add_test(NAME zv_logic_includes_no_widgets
        COMMAND ${CMAKE_COMMAND} -D MODE=includes -D LIST=${list_file}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckNoWidgets.cmake)

    set(programs)
    foreach(program ${ZV_LOGIC_TEST_PROGRAMS})
        list(APPEND programs $<TARGET_FILE:${program}>)
    endforeach()
    add_test(NAME zv_logic_links_no_widgets
        COMMAND ${CMAKE_COMMAND} -D MODE=links "-D PROGRAMS=${programs}"
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckNoWidgets.cmake)
    set_tests_properties(zv_logic_includes_no_widgets zv_logic_links_no_widgets PROPERTIES LABELS "layers")
endfunction()
