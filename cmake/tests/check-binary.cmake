# The release exe is a stripped x86-64 console program of at most 256 KiB
# that imports only DLLs every Windows 10/11 has: nothing of the compiler's
# run time (libstdc++, libgcc, winpthread) may be needed beside it.
#
#   cmake -DOBJDUMP=<objdump> -DEXE=<exe> -P check-binary.cmake
cmake_minimum_required(VERSION 3.20)

set(windows_dlls iphlpapi.dll kernel32.dll msvcrt.dll ntdll.dll advapi32.dll ws2_32.dll)
set(max_bytes 262144)

execute_process(COMMAND ${OBJDUMP} -p ${EXE} RESULT_VARIABLE status OUTPUT_VARIABLE headers)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump -p ${EXE} failed")
endif()

set(problems "")

string(REGEX MATCHALL "DLL Name: [^\n]+" names "${headers}")
if(NOT names)
  string(APPEND problems "no imported DLL found in the headers at all\n")
endif()
foreach(line IN LISTS names)
  string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST windows_dlls)
    string(APPEND problems "imports ${dll}, which is not one of Windows' own DLLs\n")
  endif()
  message(STATUS "imports ${dll}")
endforeach()

if(NOT headers MATCHES "Magic[ \t]+020b")
  string(APPEND problems "not a PE32+ (x86-64) image\n")
endif()
if(NOT headers MATCHES "Subsystem[ \t]+00000003")
  string(APPEND problems "not a console (CUI) program\n")
endif()
if(NOT headers MATCHES "symbols stripped")
  string(APPEND problems "symbol table not stripped\n")
endif()
execute_process(COMMAND ${OBJDUMP} -h ${EXE} OUTPUT_VARIABLE sections)
if(sections MATCHES "\\.debug")
  string(APPEND problems "carries debug sections\n")
endif()

file(SIZE ${EXE} size)
message(STATUS "size ${size} bytes")
if(size GREATER max_bytes)
  string(APPEND problems "${size} bytes, more than ${max_bytes}\n")
endif()

if(problems)
  message(FATAL_ERROR "${EXE}:\n${problems}")
endif()
