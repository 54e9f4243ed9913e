# Two clean builds of the exe, from copies of the sources in two differently
# named directories with their build directories inside, are bit-identical
# with each other and with the exe under test.
#
#   cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch> -DEXE=<exe>
#         -DGENERATOR=<generator> -DBUILD_TYPE=<type> -DTOOLCHAIN=<file>
#         -DMAC=<mac> -DADDRESS=<address> -DMASK=<mask> -P check-reproducible.cmake
cmake_minimum_required(VERSION 3.20)

# What the exe is built from.
set(inputs CMakeLists.txt CMakePresets.json README.md bench cmake res src)

file(REMOVE_RECURSE ${WORK_DIR})
set(built "")
foreach(copy a long-directory-name-for-the-second-build)
  set(source ${WORK_DIR}/${copy}/source)
  file(MAKE_DIRECTORY ${source})
  foreach(input IN LISTS inputs)
    file(COPY ${SOURCE_DIR}/${input} DESTINATION ${source})
  endforeach()
  set(toolchain_option "")
  if(TOOLCHAIN)
    # The toolchain file of the copy, so no path leads back to the original.
    file(RELATIVE_PATH toolchain_relative ${SOURCE_DIR} ${TOOLCHAIN})
    set(toolchain_option -DCMAKE_TOOLCHAIN_FILE=${source}/${toolchain_relative})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${source} -B ${source}/build-${copy} -G ${GENERATOR}
            -DCMAKE_BUILD_TYPE=${BUILD_TYPE} ${toolchain_option} -DSET_STATIC_IP_TESTS=OFF
            -DSET_STATIC_IP_TARGET_MAC=${MAC} -DSET_STATIC_IP_ADDRESS=${ADDRESS}
            -DSET_STATIC_IP_MASK=${MASK}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configure of ${source} failed:\n${out}${err}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${source}/build-${copy} --target set-static-ip
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "build in ${source} failed:\n${out}${err}")
  endif()
  list(APPEND built ${source}/build-${copy}/set-static-ip.exe)
endforeach()

set(problems "")
foreach(exe IN LISTS built)
  file(SHA256 ${exe} digest)
  message(STATUS "${digest}  ${exe}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXE} ${exe} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    string(APPEND problems "${exe} differs from ${EXE}\n")
  endif()
endforeach()
file(SHA256 ${EXE} digest)
message(STATUS "${digest}  ${EXE}")

if(problems)
  # Keep the copies for a look with cmp -l or objdump.
  message(FATAL_ERROR "not reproducible:\n${problems}(builds kept in ${WORK_DIR})")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
