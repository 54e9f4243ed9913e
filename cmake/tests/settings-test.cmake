# The build-time settings: a table of values the configure step must accept
# (with the text the program then holds) or refuse (with its message), and a
# real configure of the project with a refused and with an accepted value.
#
#   cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch dir> -DCORE=<libssip_core.a>
#         -DCORE_MAC=<its build's MAC> -DCORE_ADDRESS=... -DCORE_MASK=... -P settings-test.cmake
#
# CORE is a build's compiled core, which must hold none of that build's
# values: they are settings.cpp's alone.

cmake_minimum_required(VERSION 3.20)

set(checker ${CMAKE_CURRENT_LIST_DIR}/check-setting.cmake)
set(failures 0)

# Each text after `what` must be in `file` (`holds` TRUE) or nowhere in it
# (FALSE); each that is not counts as a failure, its message naming `what`.
function(check_texts file holds what)
  foreach(text ${ARGN})
    file(STRINGS ${file} found REGEX "${text}")
    if(holds AND NOT found)
      message(SEND_ERROR "\"${text}\" not found in ${what} ${file}")
      math(EXPR failures "${failures} + 1")
    elseif(NOT holds AND found)
      message(SEND_ERROR "\"${text}\" is in ${what} ${file}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# Each row: kind, value, then either "ok <expected text>" or
# "error <part of the message>".
set(rows
  "mac|3A:E8:67:9D:62:08|ok|3A:E8:67:9D:62:08"
  "mac|3a:e8:67:9d:62:08|ok|3A:E8:67:9D:62:08"
  "mac|00:ff:0A:bC:99:10|ok|00:FF:0A:BC:99:10"
  "mac|3A-E8-67-9D-62-08|error|SET_STATIC_IP_TARGET_MAC is \"3A-E8-67-9D-62-08\": expected six bytes"
  "mac|3AE8679D6208|error|expected six bytes of two hexadecimal digits"
  "mac|3A:E8:67:9D:62|error|expected six bytes"
  "mac|3A:E8:67:9D:62:08:00|error|expected six bytes"
  "mac|3A:E8:67:9D:62:8|error|expected six bytes"
  "mac|3A:E8:67:9D:62:G8|error|expected six bytes"
  "mac| 3A:E8:67:9D:62:08|error|expected six bytes"
  "mac||error|SET_STATIC_IP_TARGET_MAC is \"\""
  "address|192.168.55.100|ok|192.168.55.100"
  "address|0.0.0.0|ok|0.0.0.0"
  "address|255.255.255.255|ok|255.255.255.255"
  "address|10.0.0.5|ok|10.0.0.5"
  "address|192.168.55.256|error|SET_STATIC_IP_ADDRESS is \"192.168.55.256\": expected four decimal numbers from 0 to 255"
  "address|999.1.1.1|error|expected four decimal numbers"
  "address|192.168.55|error|expected four decimal numbers"
  "address|192.168.55.100.1|error|expected four decimal numbers"
  "address|192.168.055.100|error|expected four decimal numbers"
  "address|192.168.55.1000|error|expected four decimal numbers"
  "address|192.168.0x37.100|error|expected four decimal numbers"
  "address|-1.168.55.100|error|expected four decimal numbers"
  "address|192.168. 55.100|error|expected four decimal numbers"
  "mask|255.255.255.0|ok|255.255.255.0"
  "mask|255.255.0.0|ok|255.255.0.0"
  "mask|255.255.255.252|ok|255.255.255.252"
  "mask|255.255.255.255|ok|255.255.255.255"
  "mask|128.0.0.0|ok|128.0.0.0"
  "mask|0.0.0.0|ok|0.0.0.0"
  "mask|255.0.255.0|error|SET_STATIC_IP_MASK is \"255.0.255.0\": a subnet mask must be contiguous"
  "mask|255.255.255.1|error|must be contiguous"
  "mask|0.255.255.255|error|must be contiguous"
  "mask|255.255.254.255|error|must be contiguous"
  "mask|255.255.255.256|error|SET_STATIC_IP_MASK is \"255.255.255.256\": expected four decimal numbers"
  "mask|24|error|expected four decimal numbers"
)

foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 kind)
  list(GET fields 1 value)
  list(GET fields 2 outcome)
  list(GET fields 3 expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DKIND=${kind} "-DVALUE=${value}" -P ${checker}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake wraps long messages; compare with the white space folded.
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  if(outcome STREQUAL "ok")
    if(NOT status EQUAL 0 OR NOT out STREQUAL "value=${expected}\n")
      message(SEND_ERROR "${kind} \"${value}\": expected accepted as \"${expected}\", "
                         "got status ${status}, output \"${out}\", errors \"${err}\"")
      math(EXPR failures "${failures} + 1")
    endif()
  else()
    string(FIND "${err}" "${expected}" at)
    if(status EQUAL 0 OR at EQUAL -1)
      message(SEND_ERROR "${kind} \"${value}\": expected refused with \"${expected}\", "
                         "got status ${status}, errors \"${err}\"")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()

# The project itself: a refused value stops the configure step with its
# message, and an accepted one reaches the compiled code in upper case.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/bad -G Ninja
          -DSET_STATIC_IP_TESTS=OFF -DSET_STATIC_IP_MASK=255.255.0.255
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \n]+" " " err "${err}")
string(FIND "${err}" "SET_STATIC_IP_MASK is \"255.255.0.255\": a subnet mask must be contiguous"
       at)
if(status EQUAL 0 OR at EQUAL -1)
  message(SEND_ERROR "configure with a bad mask: status ${status}, errors \"${err}\"")
  math(EXPR failures "${failures} + 1")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/good -G Ninja
          -DSET_STATIC_IP_TESTS=OFF -DSET_STATIC_IP_TARGET_MAC=02:ab:cd:ef:00:1f
          -DSET_STATIC_IP_ADDRESS=10.20.30.40 -DSET_STATIC_IP_MASK=255.255.240.0
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/good --target ssip_built_in_values
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
if(NOT status EQUAL 0)
  message(SEND_ERROR "configure and build with custom settings failed: ${out}${err}")
  math(EXPR failures "${failures} + 1")
else()
  # The values are in the one object that holds them, settings.cpp's, in
  # upper case, and no others.
  file(GLOB_RECURSE values ${WORK_DIR}/good/CMakeFiles/ssip_built_in_values.dir/*/settings.cpp.o)
  check_texts("${values}" TRUE "the compiled values" "02:AB:CD:EF:00:1F" "10.20.30.40"
              "255.255.240.0")
  check_texts("${values}" FALSE "the values built with other settings" "3A:E8:67:9D:62:08"
              "192.168.55.100" "02:ab:cd:ef:00:1f")
endif()
file(REMOVE_RECURSE ${WORK_DIR})

# The core reads the values from that object, so the same core links with
# other values (the unit tests' second run): a copy of one in the core would
# not follow them.
check_texts("${CORE}" FALSE "the compiled core" "${CORE_MAC}"
            "${CORE_ADDRESS}" "${CORE_MASK}")

if(failures)
  message(FATAL_ERROR "${failures} settings check(s) failed")
endif()
message(STATUS "settings: all checks passed")
