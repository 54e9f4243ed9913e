# <FILE>.sha256 exists and holds FILE's current SHA-256 and name.
#
#   cmake -DFILE=<path> -P check-sha256.cmake
cmake_minimum_required(VERSION 3.20)

if(NOT EXISTS "${FILE}.sha256")
  message(FATAL_ERROR "${FILE}.sha256 is missing")
endif()
file(SHA256 "${FILE}" digest)
get_filename_component(name "${FILE}" NAME)
file(READ "${FILE}.sha256" written)
if(NOT written STREQUAL "${digest}  ${name}\n")
  message(FATAL_ERROR "${FILE}.sha256 holds \"${written}\", expected \"${digest}  ${name}\"")
endif()
