# Small helpers shared by every folder's CMakeLists.txt.
include(GoogleTest)

# Whether this build compiles with shared precompiled headers (set in PC_PCH): with clang, and with
# gcc only where nothing is optimised (the ThreadSanitizer build at -O0): gcc 12 reports warnings in
# system headers' code inlined from a precompiled header as the program's own (-Warray-bounds false
# alarms in std::string's operator+ at -O2), which the main build must stay free of; there every
# header is also checked on its own (scripts/check-headers reads that build's flags).
string(TOUPPER "${CMAKE_BUILD_TYPE}" pc_config)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${pc_config}}" MATCHES "-O0")
  set(PC_PCH ON)
else()
  set(PC_PCH OFF)
endif()

# What the libraries' shared precompiled header holds: the standard headers and the third-party
# headers most of them include (parsing them again was a large part of each jumbo unit's time).
set(PC_LIBRARY_PCH_HEADERS
  <nlohmann/json.hpp> <lua.hpp>
  <algorithm> <any> <array> <atomic> <cctype> <charconv> <chrono> <cmath> <condition_variable>
  <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional>
  <map> <memory> <mutex> <optional> <random> <regex> <set> <span> <sstream> <stdexcept> <string>
  <string_view> <thread> <unordered_map> <unordered_set> <utility> <variant> <vector>)
# With clang only: gcc at -O0 spends its time on code, not on these headers (the ThreadSanitizer
# build took as long with this header as without it).
if(PC_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(PC_LIBRARY_PCH ON)
  pkg_check_modules(PC_PCH_LUAJIT REQUIRED luajit)
else()
  set(PC_LIBRARY_PCH OFF)
endif()

# The settings every library shares with the target that makes their precompiled header.
# _REENTRANT is what SDL2's pkg-config flags define (glibc takes it as a no-op synonym): defined in
# every library, so one header serves those that use SDL2 and those that do not.
function(pc_library_pch_settings target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_include_directories(${target} SYSTEM PRIVATE ${PC_PCH_LUAJIT_INCLUDE_DIRS})
  target_compile_definitions(${target} PRIVATE _REENTRANT)
endfunction()

# Gives a library the shared precompiled header, or, where the library has compile options of its
# own (the script bindings at -O0 in the fuzz configuration), one of the same headers for itself: a
# precompiled header is only used with the flags it was made with. Runs when the library's folder
# is done (pc_library defers it), so that its own options are known.
function(pc_library_attach_pch name)
  pc_library_pch_settings(${name})
  # A target starts with its folder's options (the same for every folder's C++).
  get_target_property(options ${name} COMPILE_OPTIONS)
  get_directory_property(folder_options COMPILE_OPTIONS)
  if("${options}" STREQUAL "${folder_options}")
    target_precompile_headers(${name} REUSE_FROM pc_library_pch)
  else()
    target_precompile_headers(${name} PRIVATE ${PC_LIBRARY_PCH_HEADERS})
  endif()
endfunction()

# pc_library(NAME SOURCES... [DEPS targets...])
# A static library whose public include root is the repository root, so headers are
# included as "engine/core/Object.h", "client/host/PokerClient.h" and so on.
# Where PC_LIBRARY_PCH is on, every library's C++ compiles with one precompiled header
# (pc_library_pch), made once per build.
function(pc_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  if(PC_LIBRARY_PCH)
    if(NOT TARGET pc_library_pch)
      add_library(pc_library_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pc_library_pch.cpp)
      pc_library_pch_settings(pc_library_pch)
      target_precompile_headers(pc_library_pch PRIVATE ${PC_LIBRARY_PCH_HEADERS})
    endif()
    cmake_language(EVAL CODE "cmake_language(DEFER CALL pc_library_attach_pch [[${name}]])")
  endif()
endfunction()

# pc_test(NAME SOURCES... [DEPS targets...] [SANITIZE | SANITIZE_MEMORY] [LABEL l]): one GoogleTest
# program; each TEST becomes a ctest case. SANITIZE and SANITIZE_MEMORY put the program in the
# sanitizer passes of scripts/test (target "sanitized_tests"): ThreadSanitizer with UBSan, and
# AddressSanitizer. SANITIZE is for programs that start threads (label "sanitize-thread", also in the
# target "thread_sanitized_tests"), SANITIZE_MEMORY for those that start none (label
# "sanitize-memory"). (One label per case: lists do not survive the test discovery's property passing.)
#
# Every test program compiles with one precompiled header (pc_test_pch: GoogleTest, GoogleMock, the
# JSON library and the common standard headers), made once per build: parsing those again was
# most of a test unit's compile time. The header's target takes the test programs' own settings
# (pc_test_settings), which a shared precompiled header needs. Only where PC_PCH is on (above).
#
# In the fuzz configuration (PC_FUZZ, clang, -O1 for the fuzz targets' speed) the test programs
# compile at -O0: no fuzz target runs their code, AddressSanitizer finds the same faults there, and
# -O1 doubled the time of compiling their instrumented code.
function(pc_test_settings target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock Threads::Threads)
  target_compile_definitions(${target} PRIVATE
    PC_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PC_BINARY_DIR="${PROJECT_BINARY_DIR}"
    # What the pkg-config flags of several libraries (SDL2, ...) define; a header precompiled
    # without it is not used where it is defined. glibc takes it as a no-op synonym.
    _REENTRANT)
  if(PC_FUZZ)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

function(pc_test name)
  cmake_parse_arguments(A "SANITIZE;SANITIZE_MEMORY" "LABEL" "SOURCES;DEPS" ${ARGN})
  if(PC_PCH AND NOT TARGET pc_test_pch)
    add_library(pc_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pc_test_pch.cpp)
    pc_test_settings(pc_test_pch)
    target_precompile_headers(pc_test_pch PRIVATE
      <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>
      <algorithm> <any> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
      <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <stdexcept> <string>
      <string_view> <thread> <utility> <vector>)
  endif()
  add_executable(${name} ${A_SOURCES})
  pc_test_settings(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest_main)
  if(PC_PCH)
    target_precompile_headers(${name} REUSE_FROM pc_test_pch)
  endif()
  set(label "${A_LABEL}")
  if(A_SANITIZE OR A_SANITIZE_MEMORY)
    set_property(GLOBAL APPEND PROPERTY PC_SANITIZE_TESTS ${name})
  endif()
  if(A_SANITIZE)
    set(label sanitize-thread)
    set_property(GLOBAL APPEND PROPERTY PC_THREAD_SANITIZE_TESTS ${name})
  elseif(A_SANITIZE_MEMORY)
    set(label sanitize-memory)
  endif()
  if(label)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS ${label})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  endif()
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt, in name order (tests/, tools/, bench/).
function(pc_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
