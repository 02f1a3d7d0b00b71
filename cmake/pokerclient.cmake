# Small helpers shared by every folder's CMakeLists.txt.
include(GoogleTest)

# pc_library(NAME SOURCES... [DEPS targets...])
# A static library whose public include root is the repository root, so headers are
# included as "engine/core/Object.h", "client/host/PokerClient.h" and so on.
function(pc_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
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
# (pc_test_settings), which a shared precompiled header needs. With gcc only where nothing is
# optimised (the ThreadSanitizer build at -O0): gcc 12 reports warnings in system headers' code
# inlined from a precompiled header as the program's own (-Warray-bounds false alarms in
# std::string's operator+ at -O2), which the main build must stay free of.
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
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}" MATCHES "-O0")
    set(pch ON)
  else()
    set(pch OFF)
  endif()
  if(pch AND NOT TARGET pc_test_pch)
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
  if(pch)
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
