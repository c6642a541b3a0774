# Helpers that keep every module's CMake to one line.
#
# Modules self-register their component types from static initialisers next to each class, so
# every object file of a module must end up in the program even when nothing names it.
#
# Each module is a shared library (VARNOK_SHARED_MODULES, the default): a shared library keeps all
# of its object files, its initialisers run when it is loaded, and the loader runs a library's
# dependencies first, so the engine's registry exists before a game module registers into it. One
# copy of each module serves the game, every test suite and every benchmark, which keeps the build
# folder small and a change to one module relinks one library. With the option off, modules are
# static archives linked whole into each program (as a fully static program needs them).

# The browser build cannot load shared libraries: there every module is static.
if(EMSCRIPTEN)
  set(VARNOK_SHARED_MODULES OFF CACHE BOOL "" FORCE)
endif()
option(VARNOK_SHARED_MODULES "Build the engine, outside and game modules as shared libraries" ON)
option(VARNOK_DIRECT_CALLS "Bind a shared module's calls to its own functions at link time" ON)

set_property(GLOBAL PROPERTY VARNOK_MODULES "")

# varnok_module(NAME DIR <dir> [DEPS ...]) — a library of every .cpp under DIR.
function(varnok_module name)
  cmake_parse_arguments(M "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${M_DIR}/*.cpp)
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  if(VARNOK_SHARED_MODULES)
    add_library(${name} SHARED ${sources})
    # All modules side by side, so a program finds them through one run path.
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
                                             OUTPUT_NAME varnok_${name})
    # A module must name every module it uses: a missing dependency fails here, not at load time.
    target_link_options(${name} PRIVATE "LINKER:--no-undefined")
    # Nothing replaces a module's functions from outside it, so its own calls need not go through
    # the symbol table: they are direct and may be inlined, as in one static program.
    if(VARNOK_DIRECT_CALLS)
      target_compile_options(${name} PRIVATE -fno-semantic-interposition)
      target_link_options(${name} PRIVATE "LINKER:-Bsymbolic-functions")
    endif()
  else()
    add_library(${name} STATIC ${sources})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${M_DEPS} varnok_warnings)
  set_property(GLOBAL APPEND PROPERTY VARNOK_MODULES ${name})
endfunction()

# varnok_link_modules(TARGET [MODULES...]) — links the given modules (default: every module
# declared so far), whole.
function(varnok_link_modules target)
  set(mods ${ARGN})
  if(NOT mods)
    get_property(mods GLOBAL PROPERTY VARNOK_MODULES)
  endif()
  if(VARNOK_SHARED_MODULES)
    # A module the program names no symbol of must still be loaded for its registrations.
    target_link_options(${target} PRIVATE "LINKER:--no-as-needed")
    target_link_libraries(${target} PRIVATE ${mods})
    return()
  endif()
  # Whole archives up front (their members all come in), then the same libraries as plain links so
  # usage requirements, build order and the outside libraries follow as usual.
  set(files "")
  foreach(m ${mods})
    list(APPEND files "$<TARGET_FILE:${m}>")
  endforeach()
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
  target_link_libraries(${target} PRIVATE ${mods})
endfunction()

# varnok_test_suite(NAME DIR <dir>) — one GoogleTest executable of every .cpp under DIR. A file
# DIR/MODULES may list the modules the suite needs (whitespace-separated); without it, all.
function(varnok_test_suite name)
  cmake_parse_arguments(T "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${T_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(mods "")
  if(EXISTS ${CMAKE_SOURCE_DIR}/${T_DIR}/MODULES)
    file(READ ${CMAKE_SOURCE_DIR}/${T_DIR}/MODULES mods)
    string(REGEX REPLACE "[ \t\r\n]+" ";" mods "${mods}")
    list(FILTER mods EXCLUDE REGEX "^$")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${T_DIR}/MODULES)
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  varnok_link_modules(${name} ${mods})
  # The support library sets VARNOK_ASSETS and VARNOK_BIN for the suite (see test_environment.cpp),
  # so a suite run by hand finds the same folders as one run by ctest.
  target_link_options(${name} PRIVATE "SHELL:-Wl,--whole-archive $<TARGET_FILE:varnok_test_support> -Wl,--no-whole-archive")
  target_link_libraries(${name} PRIVATE varnok_test_support GTest::gtest_main GTest::gmock ${T_DEPS})
  # Suites that open windows share one display; focus moves between their windows, so they take
  # turns (a file DIR/USES_DISPLAY marks them). Suites whose tests mix sound in real time run with
  # nothing else beside them (a file DIR/RUN_ALONE marks them): a starved mixer thread would make
  # them fail on a busy machine. Everything else runs in parallel.
  if(EXISTS ${CMAKE_SOURCE_DIR}/${T_DIR}/USES_DISPLAY)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES RESOURCE_LOCK display)
  elseif(EXISTS ${CMAKE_SOURCE_DIR}/${T_DIR}/RUN_ALONE)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120)
  endif()
endfunction()
