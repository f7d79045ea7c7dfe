# Build helpers shared by every subsystem.
#
#   gf_library(name SOURCES ... [DEPS ...])   one static library per subsystem
#   gf_tool(name SOURCES ... [DEPS ...])      one console program per tool
#   gf_test(name SOURCES ... [DEPS ...])      a GoogleTest program, registered with CTest
#   gf_fuzzer(name SOURCE f [CORPUS dir] [DEPS ...])
#       a libFuzzer target. In a GF_FUZZ build it is built and CTest runs it
#       once over every file of its seed corpus; scripts/fuzz.sh also gives it
#       a timed fuzzing run.
#   gf_test32 / gf_library32 / gf_module32: the same for the 32-bit graphics
#       interface, built with -m32.
#
# In a GF_FUZZ build only libraries and fuzzers are built.

set(GF_WARNINGS -Wall -Wextra -Wno-unused-parameter)

if(GF_SANITIZE)
  set(GF_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(GF_FUZZ)
  set(GF_SAN_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
else()
  set(GF_SAN_FLAGS)
endif()

# The test programs find the shared sample data through this path; a test
# that needs it skips with a message when it is absent.
get_filename_component(GF_SHARED_DIR ${CMAKE_SOURCE_DIR}/../shared ABSOLUTE)

function(gf_apply_flags target)
  target_compile_options(${target} PRIVATE ${GF_WARNINGS} ${GF_SAN_FLAGS})
  target_link_options(${target} PRIVATE ${GF_SAN_FLAGS})
endfunction()

function(gf_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  gf_apply_flags(${name})
endfunction()

function(gf_tool name)
  if(GF_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  gf_apply_flags(${name})
endfunction()

if(NOT GF_FUZZ)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

function(gf_test name)
  if(GF_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    GF_SHARED_DIR="${GF_SHARED_DIR}"
    GF_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    GF_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gf_apply_flags(${name})
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60)
endfunction()

function(gf_fuzzer name)
  if(NOT GF_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "SOURCE;CORPUS" "DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCE})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_compile_options(${name} PRIVATE ${GF_WARNINGS} -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  if(NOT A_CORPUS)
    set(A_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()
  add_test(NAME ${name}_seeds
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh seeds $<TARGET_FILE:${name}> ${A_CORPUS})
  set_property(GLOBAL APPEND PROPERTY GF_FUZZERS "${name}|$<TARGET_FILE:${name}>|${A_CORPUS}")
endfunction()

# --- 32-bit side (the graphics interface keeps the x86 ABI of its interface) ---

set(GF_M32 -m32)
set(GTEST_SRC_DIR /usr/src/googletest/googletest)

function(gf_library32 name)
  cmake_parse_arguments(A "SHARED" "" "SOURCES;DEPS" ${ARGN})
  if(A_SHARED)
    add_library(${name} SHARED ${A_SOURCES})
  else()
    add_library(${name} STATIC ${A_SOURCES})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  target_compile_options(${name} PUBLIC ${GF_M32})
  target_link_options(${name} PUBLIC ${GF_M32})
  gf_apply_flags(${name})
endfunction()

# A loadable 32-bit module (a test driver or engine), named exactly as given.
function(gf_module32 name)
  cmake_parse_arguments(A "" "OUTPUT_NAME;SUFFIX" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_compile_options(${name} PRIVATE ${GF_M32})
  target_link_options(${name} PRIVATE ${GF_M32})
  if(A_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
  if(DEFINED A_SUFFIX)
    set_target_properties(${name} PROPERTIES SUFFIX "${A_SUFFIX}")
  endif()
  gf_apply_flags(${name})
endfunction()

function(gf_gtest32_library)
  if(TARGET gf_gtest32 OR GF_FUZZ)
    return()
  endif()
  add_library(gf_gtest32 STATIC ${GTEST_SRC_DIR}/src/gtest-all.cc ${GTEST_SRC_DIR}/src/gtest_main.cc)
  target_include_directories(gf_gtest32 SYSTEM PUBLIC ${GTEST_SRC_DIR}/include PRIVATE ${GTEST_SRC_DIR})
  target_compile_options(gf_gtest32 PUBLIC ${GF_M32} ${GF_SAN_FLAGS})
  target_link_options(gf_gtest32 PUBLIC ${GF_M32} ${GF_SAN_FLAGS})
  find_package(Threads REQUIRED)
  target_link_libraries(gf_gtest32 PUBLIC Threads::Threads)
endfunction()

function(gf_test32 name)
  if(GF_FUZZ)
    return()
  endif()
  gf_gtest32_library()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} gf_gtest32)
  target_compile_definitions(${name} PRIVATE
    GF_SHARED_DIR="${GF_SHARED_DIR}"
    GF_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    GF_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gf_apply_flags(${name})
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60)
endfunction()

# scripts/fuzz.sh reads this list for the timed fuzzing run.
function(gf_write_fuzzer_list)
  get_property(list GLOBAL PROPERTY GF_FUZZERS)
  string(REPLACE ";" "\n" text "${list}")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers.txt CONTENT "${text}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL gf_write_fuzzer_list)
