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
function(pc_test name)
  cmake_parse_arguments(A "SANITIZE;SANITIZE_MEMORY" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    PC_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PC_BINARY_DIR="${PROJECT_BINARY_DIR}")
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
