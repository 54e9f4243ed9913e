# Checks one setting value with the project's own rules, in script mode:
#
#   cmake -DKIND=mac|address|mask -DVALUE=<text> -P check-setting.cmake
#
# Fails with the configure step's message for a bad value; for a good one
# prints "value=<text as the program would hold it>" on standard output.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../SetStaticIpSettings.cmake)

if(KIND STREQUAL "mac")
  ssip_normalize_mac("${VALUE}" text)
elseif(KIND STREQUAL "address")
  ssip_check_address("${VALUE}")
  set(text "${VALUE}")
elseif(KIND STREQUAL "mask")
  ssip_check_mask("${VALUE}")
  set(text "${VALUE}")
else()
  message(FATAL_ERROR "KIND must be mac, address or mask, not \"${KIND}\"")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "value=${text}")
