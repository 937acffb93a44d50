# How the project's targets are made.
#
# Each deliverable and each stand-in compiles once, as an object library made of every source file
# of its folder and of its subfolders. Whatever uses one (a test, the demonstration, a benchmark,
# a shared library) links the objects of that library and of every library it uses, all of them,
# so two definitions of one function (a placeholder beside the real body) fail every link instead
# of one of them winning quietly, as it would from a static archive.

# Warnings are errors in the project's own code; call this on every target the project defines.
function(zq_target_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # GCC 12 reports false overlaps inside libstdc++'s string concatenation when optimising.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# The source files of a folder (the calling one unless given) and of its subfolders, leaving out
# subfolders that have a CMakeLists.txt of their own (those make their own targets).
function(zq_folder_sources out)
  set(_root ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 1)
    set(_root ${ARGV1})
  endif()
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${_root}/*.cpp ${_root}/*.c)
  file(GLOB_RECURSE _lists CONFIGURE_DEPENDS ${_root}/*/CMakeLists.txt)
  foreach(_list ${_lists})
    get_filename_component(_dir ${_list} DIRECTORY)
    list(FILTER _src EXCLUDE REGEX "^${_dir}/")
  endforeach()
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# An object library made of every source file of the calling folder and its subfolders (new files
# and new subfolders need no CMake edit). Arguments after the target are the libraries it uses:
# the project's own object libraries (defined before this one) and outside libraries.
function(zq_folder_library target)
  zq_folder_sources(_src)
  if(NOT _src)
    message(FATAL_ERROR "${target}: no source file in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  add_library(${target} OBJECT ${_src})
  zq_target_flags(${target})
  set(_uses ${ARGN})
  if(NOT target STREQUAL "zq_common")
    list(APPEND _uses zq_common)
  endif()
  zq_check_uses(${target} ${_uses})
  # Include folders and compile options of the libraries used; their objects come with zq_link.
  target_link_libraries(${target} PUBLIC ${_uses})
  set_target_properties(${target} PROPERTIES ZQ_USES "${_uses}")
endfunction()

# Fails the configuration when a library named as used by target is one of the project's and does
# not exist (yet): a missing dependency is an error, never a quiet omission.
function(zq_check_uses target)
  foreach(_lib ${ARGN})
    if(_lib MATCHES "^zq_" AND NOT TARGET ${_lib})
      message(FATAL_ERROR "${target} uses ${_lib}, which is not defined before it")
    endif()
  endforeach()
endfunction()

# Links target with the objects of the named libraries and of every library they use, each once,
# and with the outside libraries any of them names.
function(zq_link target)
  zq_check_uses(${target} ${ARGN})
  set(_todo ${ARGN})
  set(_seen)
  while(_todo)
    list(POP_FRONT _todo _lib)
    if(_lib IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_lib})
    if(TARGET ${_lib})
      get_target_property(_uses ${_lib} ZQ_USES)
      if(_uses)
        list(APPEND _todo ${_uses})
      endif()
    endif()
  endwhile()
  target_link_libraries(${target} PRIVATE ${_seen})
endfunction()

# A program from the given sources, linked with the named libraries (see zq_link).
function(zq_program target)
  cmake_parse_arguments(_arg "" "" "SOURCES;USES" ${ARGN})
  add_executable(${target} ${_arg_SOURCES})
  zq_target_flags(${target})
  zq_link(${target} ${_arg_USES})
endfunction()

# A shared library holding the named libraries whole. It exports only the symbols its version
# script lists (the library's entry points; the stand-ins it carries stay inside it), and every
# reference must resolve when it is linked.
function(zq_shared_library target)
  cmake_parse_arguments(_arg "" "OUTPUT_NAME;VERSION_SCRIPT" "USES" ${ARGN})
  add_library(${target} SHARED)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${_arg_OUTPUT_NAME} LINK_DEPENDS ${_arg_VERSION_SCRIPT})
  zq_link(${target} ${_arg_USES})
  target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--version-script=${_arg_VERSION_SCRIPT})
endfunction()

# One GoogleTest program from every test source of the calling folder and its subfolders, linked
# with the named libraries. CTest sees each test suite of it as one test (a large suite as a few
# shards of it), so `ctest -j` spreads the suites over the processors; the list is read from the
# program when it is built.
set(ZQ_TEST_SHARD_CASES 40 CACHE STRING "Test cases of one suite that make one CTest test; larger suites run as shards")
function(zq_test_folder target)
  zq_folder_sources(_src)
  zq_program(${target} SOURCES ${_src} USES ${ARGN} zq_test_support GTest::gtest GTest::gtest_main Threads::Threads)
  set(_ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  get_property(_emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}> -D "EMULATOR=${_emulator}"
            -D NAME=${target} -D SHARD_CASES=${ZQ_TEST_SHARD_CASES} -D OUTPUT=${_ctest_file}
            -P ${PROJECT_SOURCE_DIR}/cmake/register_suites.cmake
    BYPRODUCTS ${_ctest_file}
    VERBATIM)
  # CTest reads the list; a program that was never built shows as a failing test, not as nothing.
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${_include}
    "if(EXISTS \"${_ctest_file}\")\n"
    "  include(\"${_ctest_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()

# Fails the configuration when a source file of the project belongs to no target: a file in a
# folder that no library, program or test takes is an error, never silently left out.
function(zq_check_every_source_built)
  set(_built)
  set(_dirs ${PROJECT_SOURCE_DIR})
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_sub DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_sub})
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target ${_targets})
      get_target_property(_sources ${_target} SOURCES)
      get_target_property(_source_dir ${_target} SOURCE_DIR)
      foreach(_source ${_sources})
        if(NOT _source MATCHES "^\\$<")
          get_filename_component(_source ${_source} ABSOLUTE BASE_DIR ${_source_dir})
          list(APPEND _built ${_source})
        endif()
      endforeach()
    endforeach()
  endwhile()
  file(GLOB _top LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/*)
  set(_missing)
  foreach(_entry ${_top})
    get_filename_component(_name ${_entry} NAME)
    if(NOT IS_DIRECTORY ${_entry} OR _name MATCHES "^(build|\\..*)$" OR _entry STREQUAL CMAKE_BINARY_DIR)
      continue()
    endif()
    file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${_entry}/*.cpp ${_entry}/*.c)
    foreach(_file ${_files})
      if(NOT _file IN_LIST _built)
        list(APPEND _missing ${_file})
      endif()
    endforeach()
  endforeach()
  if(_missing)
    list(JOIN _missing "\n  " _list)
    message(FATAL_ERROR "Source files that no target builds (give their folder a target):\n  ${_list}")
  endif()
endfunction()
