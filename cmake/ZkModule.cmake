# zk_add_module(<target> [LINKS <targets...>])
# A module is every .cpp/.h below the calling folder, compiled into one static
# library whose include root is src/ (includes read "core/base/json.h").
function(zk_add_module target)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(sources)
        file(GLOB_RECURSE all CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
             ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
        add_library(${target} STATIC ${all})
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
    else()
        target_link_libraries(${name} PRIVATE zk_test_main_core)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
