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
        zk_compile_together(${target})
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
    zk_test_paths(${name} ZK_FAKECLOUD_SAMPLE_DIR="${PROJECT_SOURCE_DIR}/tests/fakecloud/sample")
    zk_compile_together(${name})
    zk_discover_tests(${name} TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# zk_source_paths(<target> <regex> <out-var>)
# The absolute paths of <target>'s sources whose names match <regex>.
function(zk_source_paths target regex out_var)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(paths)
    foreach(source ${sources})
        if(NOT source MATCHES "${regex}")
            continue()
        endif()
        if(IS_ABSOLUTE "${source}")
            list(APPEND paths "${source}")
        else()
            list(APPEND paths "${source_dir}/${source}")
        endif()
    endforeach()
    set(${out_var} ${paths} PARENT_SCOPE)
endfunction()

# zk_test_paths(<target> <NAME="path">...)
# The folders and helper programs a test reads, as compile definitions. Each is
# given only to the sources of <target> that name it: an absolute path on a
# compile command differs from one clone to the next, so a file compiled with
# one can never come from the compiler cache in another clone, and a path
# given to every file of a test executable would make all of them miss. Only
# .cpp files may name one (an including file would not get it).
function(zk_test_paths target)
    zk_source_paths(${target} "\\.(cpp|h)$" paths)
    foreach(definition ${ARGN})
        string(REGEX MATCH "^[A-Za-z0-9_]+" name "${definition}")
        foreach(path ${paths})
            file(STRINGS "${path}" uses REGEX "${name}")
            if(uses)
                set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS
                                                                                   "${definition}")
            endif()
        endforeach()
    endforeach()
endfunction()

# zk_compile_together(<target>)
# A target's .cpp files are compiled up to sixteen to a file (ZK_UNITY_BUILD,
# on in every tree unless turned off): each test file alone spent most of its
# time parsing and instantiating the same GoogleTest, JSON and Qt templates,
# and a batch of them compiles in about a third of the time. Being the
# default, the batches are what any tree builds, `make test`'s or one
# configured by hand, so a file that builds in its batch builds everywhere.
# The batch files are written into the build folder and name their members
# relative to the clone's root, so a fresh clone's batches are the same text
# and still come from the compiler cache (CMake's own unity build writes
# absolute paths). File-local names (anonymous namespaces, statics) must
# therefore differ between the files of one target. A file with compile
# definitions of its own (a path, see zk_test_paths) still compiles alone:
# its definition would otherwise reach the whole batch. The batches are made
# once the calling folder is read, after any zk_test_paths of its own.
function(zk_compile_together target)
    if(ZK_UNITY_BUILD)
        cmake_language(EVAL CODE "cmake_language(DEFER CALL zk_write_batches [[${target}]])")
    endif()
endfunction()

set(ZK_UNITY_BATCH_SIZE 16)

function(zk_write_batches target)
    zk_source_paths(${target} "\\.cpp$" paths)
    set(members)
    foreach(path ${paths})
        # Only the clone's own files: a generated one may not exist yet when
        # its batch compiles.
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE in_tree)
        cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE generated)
        if(NOT in_tree OR generated)
            continue()
        endif()
        get_source_file_property(definitions "${path}" TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
        if(definitions)
            continue()
        endif()
        list(APPEND members "${path}")
    endforeach()
    list(LENGTH members count)
    if(count LESS 2)
        return()
    endif()
    # Batches of even size: seventeen files make two of nine and eight.
    math(EXPR batches "(${count} + ${ZK_UNITY_BATCH_SIZE} - 1) / ${ZK_UNITY_BATCH_SIZE}")
    math(EXPR per_batch "(${count} + ${batches} - 1) / ${batches}")
    math(EXPR last "${count} - 1")
    zk_moc_output(${target} moc_output)
    set(batch 0)
    set(content)
    foreach(index RANGE ${last})
        list(GET members ${index} path)
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
        string(APPEND content "#include \"${relative}\"\n")
        if(moc_output AND index EQUAL last)
            string(APPEND content "#include \"${moc_output}\"\n")
        endif()
        math(EXPR position "(${index} + 1) % ${per_batch}")
        if(position EQUAL 0 OR index EQUAL last)
            set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch${batch}.cpp)
            file(CONFIGURE OUTPUT ${file} CONTENT "// Written by the build: files of ${target} compiled together.\n${content}"
                 @ONLY)
            target_sources(${target} PRIVATE ${file})
            set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "-iquote;${PROJECT_SOURCE_DIR}")
            math(EXPR batch "${batch} + 1")
            set(content)
        endif()
    endforeach()
    set_source_files_properties(${members} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    if(NOT ZK_SANITIZE)
        zk_check_alone(${target} ${members})
    endif()
endfunction()

# zk_moc_output(<target> <out-var>)
# AUTOMOC's file of <target>'s moc output (mocs_compilation.cpp), named
# relative to the target's batch folder, which the last batch includes: as a
# file of its own it loaded the precompiled header, for a few seconds of
# compiling, only to compile the moc output of a few headers or, for most
# targets, nothing at all; at the end of a batch it reuses the headers the
# batch has read. The batch's dependency file lists it and the moc files, so
# a changed moc output rebuilds that batch. Empty when <target> has no moc
# step (or a build tool with several configurations names the file per
# configuration).
function(zk_moc_output target out_var)
    set(${out_var} "" PARENT_SCOPE)
    get_target_property(automoc ${target} AUTOMOC)
    get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
    if(NOT automoc OR multi_config)
        return()
    endif()
    get_target_property(autogen_dir ${target} AUTOGEN_BUILD_DIR)
    if(NOT autogen_dir)
        set(autogen_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen)
    endif()
    set_source_files_properties(${autogen_dir}/mocs_compilation.cpp TARGET_DIRECTORY ${target}
                                PROPERTIES HEADER_FILE_ONLY ON)
    file(RELATIVE_PATH relative ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches ${autogen_dir}/mocs_compilation.cpp)
    set(${out_var} ${relative} PARENT_SCOPE)
endfunction()

# zk_check_alone(<target> <files...>)
# A tree with ZK_UNITY_BUILD turned off compiles each file alone, so a file
# that uses what only an earlier file of its batch includes (RowName without
# support/named_rows.h) builds in its batch and fails there; a file added to
# a target can also move another to the head of a batch. Target
# <target>_alone compiles each batched file alone once more, for its errors
# and warnings only (-fsyntax-only, cmake/syntaxonly.sh), with its target's
# flags, links and precompiled header, through the compiler cache. Target
# files_alone holds them all, for a developer who builds without batches;
# neither a plain build nor `make test` builds it (with an empty cache it
# cost more than the whole release build). In a tree without batches, where
# every file compiles alone anyway, it is empty.
add_custom_target(files_alone)

function(zk_check_alone target)
    set(wrappers)
    foreach(path ${ARGN})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
        string(REPLACE "/" "__" stem "${relative}")
        set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_alone/${stem})
        file(CONFIGURE OUTPUT ${file}
             CONTENT "// Written by the build: ${relative} compiled alone, as a tree without batches compiles it.\n#include \"${relative}\"\n"
             @ONLY)
        list(APPEND wrappers ${file})
    endforeach()
    add_library(${target}_alone OBJECT EXCLUDE_FROM_ALL ${wrappers})
    set_source_files_properties(${wrappers} PROPERTIES COMPILE_OPTIONS "-iquote;${PROJECT_SOURCE_DIR}")
    get_target_property(links ${target} LINK_LIBRARIES)
    if(links)
        target_link_libraries(${target}_alone PRIVATE ${links})
    endif()
    foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS PRECOMPILE_HEADERS_REUSE_FROM)
        get_target_property(value ${target} ${property})
        if(value)
            set_property(TARGET ${target}_alone PROPERTY ${property} "${value}")
        endif()
    endforeach()
    set_target_properties(${target}_alone PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF CXX_COMPILER_LAUNCHER
                                                     "sh;${PROJECT_SOURCE_DIR}/cmake/syntaxonly.sh;${CMAKE_CXX_COMPILER_LAUNCHER}")
    add_dependencies(files_alone ${target}_alone)
endfunction()

# zk_discover_tests(<target> TIMEOUT <s> [ENVIRONMENT <var=value>])
# Registers a GoogleTest executable's tests with CTest. Suites whose name
# starts with LongRun (ten thousand pages, a hundred thousand rows) get the
# label "long": they run in the release leg and the sanitized leg leaves them
# out, where they would take many times their release time on a busy machine.
#
# With ZK_TEST_SHARDS on (what `make test` uses) the executable runs in
# shards, two for each of its test files, through GoogleTest's own sharding,
# instead of one process for each test: starting Qt, and the sanitizers'
# set-up and leak scan, cost more than most tests, so a process per test
# spent three quarters of the suite's time on start and exit. A shard's bound
# is three times a test's. The long tests of an executable are one more
# entry, labelled "long". Without it each test is its own CTest entry, so
# `ctest -R` finds one by name.
function(zk_discover_tests target)
    cmake_parse_arguments(ARG "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
    if(ZK_TEST_SHARDS)
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "_test\\.cpp$")
        list(LENGTH sources files)
        math(EXPR shards "${files} * 2")
        if(shards LESS 1)
            set(shards 1)
        endif()
        math(EXPR bound "${ARG_TIMEOUT} * 3")
        math(EXPR last "${shards} - 1")
        foreach(index RANGE ${last})
            set(environment GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index} ${ARG_ENVIRONMENT})
            add_test(NAME ${target}/shard${index} COMMAND ${target} --gtest_filter=-LongRun*)
            set_tests_properties(${target}/shard${index} PROPERTIES TIMEOUT ${bound} ENVIRONMENT "${environment}")
        endforeach()
        add_test(NAME ${target}/long COMMAND ${target} --gtest_filter=LongRun*)
        set_tests_properties(${target}/long PROPERTIES TIMEOUT ${bound} LABELS long)
        if(ARG_ENVIRONMENT)
            set_tests_properties(${target}/long PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
        endif()
        return()
    endif()
    set(properties TIMEOUT ${ARG_TIMEOUT})
    if(ARG_ENVIRONMENT)
        list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "-LongRun*"
                         PROPERTIES ${properties})
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "LongRun*"
                         PROPERTIES ${properties} LABELS long)
endfunction()
