# Run after a GoogleTest program is built: lists its tests and writes the CTest file that
# registers one test for each suite, or for each shard of a suite of more than SHARD_CASES cases.
# Variables: PROGRAM, EMULATOR (may be empty), NAME (prefix of the CTest names), SHARD_CASES,
# OUTPUT (the CTest file to write).
cmake_minimum_required(VERSION 3.25)

# What each registered test runs with. Under qemu's user mode the sanitizer's leak check cannot
# stop the world, so it is off, for the listing too.
set(environment "ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1")
set(timeout 900)
set(ENV{ASAN_OPTIONS} "detect_leaks=0")

execute_process(COMMAND ${EMULATOR} ${PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 300)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

# Suite lines end with a dot ("Suite." or "Prefix/Suite.", maybe followed by "  # TypeParam = ...");
# case lines are indented ("  Case" or "  Case/3  # GetParam() = ...").
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.(  #.*)?$")
    set(suite ${CMAKE_MATCH_1})
    if(suite MATCHES "(^|/)DISABLED_")
      set(suite "")
    else()
      list(APPEND suites ${suite})
      set(cases_${suite} 0)
    endif()
  elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)(  #.*)?$")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR cases_${suite} "${cases_${suite}} + 1")
    endif()
  endif()
endforeach()

set(script "")
set(total 0)
foreach(suite IN LISTS suites)
  set(cases ${cases_${suite}})
  if(cases EQUAL 0)
    continue()
  endif()
  math(EXPR total "${total} + ${cases}")
  math(EXPR shards "(${cases} + ${SHARD_CASES} - 1) / ${SHARD_CASES}")
  set(command "")
  foreach(arg ${EMULATOR} ${PROGRAM} "--gtest_filter=${suite}.*" --gtest_brief=1)
    string(APPEND command " [==[${arg}]==]")
  endforeach()
  if(shards EQUAL 1)
    string(APPEND script "add_test([==[${NAME}.${suite}]==]${command})\n"
           "set_tests_properties([==[${NAME}.${suite}]==] PROPERTIES TIMEOUT ${timeout} COST ${cases}"
           " ENVIRONMENT [==[${environment}]==])\n")
  else()
    # GoogleTest runs every shards-th of the filtered cases in each shard.
    math(EXPR last "${shards} - 1")
    math(EXPR cost "${cases} / ${shards}")
    foreach(index RANGE ${last})
      set(test "${NAME}.${suite}.${index}")
      string(APPEND script "add_test([==[${test}]==]${command})\n"
             "set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT ${timeout} COST ${cost}"
             " ENVIRONMENT [==[${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}]==])\n")
    endforeach()
  endif()
endforeach()
if(total EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} lists no test")
endif()
file(WRITE ${OUTPUT} "${script}")
