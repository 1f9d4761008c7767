# zk_add_module(<target> [FLOOR core|gui|widgets] [LINKS <targets...>])
# A module is every .cpp/.h below the calling folder, compiled into one static
# library whose include root is src/ (includes read "core/base/json.h"). A
# sub-folder with a CMakeLists.txt of its own is another module and is left out.
# FLOOR names the precompiled header it reuses (core when not given).
function(zk_add_module target)
    cmake_parse_arguments(ARG "" "FLOOR" "LINKS" ${ARGN})
    if(NOT ARG_FLOOR)
        set(ARG_FLOOR core)
    endif()
    file(GLOB_RECURSE all CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
    file(GLOB_RECURSE nested_builds CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt)
    list(REMOVE_ITEM nested_builds ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt)
    foreach(nested ${nested_builds})
        get_filename_component(nested_dir ${nested} DIRECTORY)
        string(LENGTH "${nested_dir}/" prefix_length)
        set(kept)
        foreach(file ${all})
            string(SUBSTRING "${file}" 0 ${prefix_length} prefix)
            if(NOT prefix STREQUAL "${nested_dir}/")
                list(APPEND kept ${file})
            endif()
        endforeach()
        set(all ${kept})
    endforeach()
    set(sources ${all})
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(sources)
        add_library(${target} STATIC ${all})
        zk_use_pch(${target} ${ARG_FLOOR})
        set(scope PUBLIC)
    else()
        # A module with headers only (or none yet) still gives its users the
        # include root and its dependencies.
        add_library(${target} INTERFACE)
        set(scope INTERFACE)
    endif()
    target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} ${scope} ${ARG_LINKS})
endfunction()

# zk_add_test(<name> SOURCES <files...> LINKS <targets...> [GUI])
# One GoogleTest executable; GUI tests get a QApplication (offscreen when no
# display is set), the others a QCoreApplication.
function(zk_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LINKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_GUI)
        target_link_libraries(${name} PRIVATE zk_test_main_gui)
        zk_use_pch(${name} test_widgets)
    else()
        target_link_libraries(${name} PRIVATE zk_test_main_core)
        zk_use_pch(${name} test_core)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    zk_discover_tests(${name} TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# zk_discover_tests(<target> TIMEOUT <s> [ENVIRONMENT <var=value>])
# Registers a GoogleTest executable's tests with CTest. Suites whose name
# starts with LongRun (ten thousand pages, a hundred thousand rows) get the
# label "long": they run in the release leg and the sanitized leg leaves them
# out, where they would take many times their release time on a busy machine.
function(zk_discover_tests target)
    cmake_parse_arguments(ARG "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
    set(properties TIMEOUT ${ARG_TIMEOUT})
    if(ARG_ENVIRONMENT)
        list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "-LongRun*"
                         PROPERTIES ${properties})
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "LongRun*"
                         PROPERTIES ${properties} LABELS long)
endfunction()
