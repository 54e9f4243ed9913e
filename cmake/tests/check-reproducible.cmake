# A clean build of the exe, from a copy of the sources in a differently
# named directory with its build directory inside, is bit-identical with the
# exe under test; and its zip has the same name (which carries the hardware
# address) and is, byte for byte, the zip of the build under test, packed in
# another time zone (the SBOM included: it names the same commit, with
# SOURCE_DATE_EPOCH the commit's time, which is what the build under test
# takes from git); on a difference, the files that differ are named.
#
# The build under test is the other of the two builds compared: it was made
# in another directory, from a git checkout rather than a copy told its
# commit, so a path, a time or anything else that leaks into the exe or the
# zip makes the two differ. (A second copy built here would be held to the
# same exe, and so would add nothing but its build's time.)
#
# The copy lies in the build directory, inside the checkout: its configure,
# build and cpack run with GIT_CEILING_DIRECTORIES at the copy's folder, so
# that git finds no repository from it and nothing can ask git what the copy
# is not told. On success the copy and its build are kept: the signing tests
# configure that build for signing and sign it (tests/signing/), and check
# that its linked exe is still this one.
#
#   cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch> -DCOPY_SOURCE=<copy>
#         -DCOPY_BUILD=<its build> -DEXE=<exe>
#         -DBUILD_DIR=<build under test> -DCPACK=<cpack>
#         -DGENERATOR=<generator> -DBUILD_TYPE=<type> -DTOOLCHAIN=<file>
#         -DMAC=<mac> -DADDRESS=<address> -DMASK=<mask> -P check-reproducible.cmake
cmake_minimum_required(VERSION 3.20)

# What the exe and the zip are built from.
set(inputs CMakeLists.txt CMakePresets.json LICENSE README.md bench cmake deploy res src)

# The copy is no git checkout: it is told the commit and its time.
execute_process(COMMAND git -C ${SOURCE_DIR} log -1 "--format=%H %ct"
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "git cannot tell the commit of ${SOURCE_DIR}")
endif()
separate_arguments(commit UNIX_COMMAND "${commit}")
list(GET commit 0 commit_hash)
list(GET commit 1 commit_time)
# Nor can it see the tags: it is told whether the build under test was a
# release's, as that build's mark says.
file(STRINGS ${BUILD_DIR}/generated/release_mark.h release_mark REGEX "SSIP_FILE_FLAGS")
if(release_mark MATCHES "VS_FF_PRERELEASE")
  set(release OFF)
else()
  set(release ON)
endif()

# Unpacks the zip that cpack makes from `build`, in time zone `zone`, into
# `dir`/unzip, and sets `zip_name_var` to the zip's file name.
function(package build dir zone zip_name_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${commit_time} TZ=${zone}
                          ${no_git} ${CPACK} --config ${build}/CPackConfig.cmake -B ${dir}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack of ${build} failed:\n${out}${err}")
  endif()
  file(GLOB zip ${dir}/*.zip)
  file(MAKE_DIRECTORY ${dir}/unzip)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${dir}/unzip
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot unpack ${zip}")
  endif()
  get_filename_component(name ${zip} NAME)
  set(${zip_name_var} ${name} PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(no_git "")
package(${BUILD_DIR} ${WORK_DIR}/package-under-test UTC0 expected_zip_name)
string(REPLACE ":" "" mac_digits "${MAC}")
string(TOUPPER "${mac_digits}" mac_digits)
set(problems "")
if(NOT expected_zip_name MATCHES "^set-static-ip-[0-9.]+-${mac_digits}-win64\\.zip$")
  string(APPEND problems "the zip of the build under test is ${expected_zip_name}, "
                         "not named after its version and ${mac_digits}\n")
endif()
file(GLOB_RECURSE expected_files LIST_DIRECTORIES false RELATIVE ${WORK_DIR}/package-under-test/unzip
     ${WORK_DIR}/package-under-test/unzip/*)
# The copy and its build directory are named unlike the build under test's.
set(source ${COPY_SOURCE})
set(build ${COPY_BUILD})
file(MAKE_DIRECTORY ${source})
get_filename_component(copy_folder ${source} DIRECTORY)
set(no_git GIT_CEILING_DIRECTORIES=${copy_folder})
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
  COMMAND ${CMAKE_COMMAND} -E env ${no_git}
          ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR}
          -DCMAKE_BUILD_TYPE=${BUILD_TYPE} ${toolchain_option} -DSET_STATIC_IP_TESTS=OFF
          -DSET_STATIC_IP_TARGET_MAC=${MAC} -DSET_STATIC_IP_ADDRESS=${ADDRESS}
          -DSET_STATIC_IP_MASK=${MASK} -DSET_STATIC_IP_SOURCE_COMMIT=${commit_hash}
          -DSET_STATIC_IP_RELEASE=${release}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configure of ${source} failed:\n${out}${err}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${no_git} ${CMAKE_COMMAND} --build ${build}
          --target set-static-ip notices
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "build in ${source} failed:\n${out}${err}")
endif()
set(built ${build}/set-static-ip.exe)
set(unzipped ${WORK_DIR}/package-of-the-copy/unzip)
# Five hours and 45 minutes east of UTC: a DOS time in local time would differ.
package(${build} ${WORK_DIR}/package-of-the-copy XYZ-5:45 zip_name)
if(NOT zip_name STREQUAL expected_zip_name)
  string(APPEND problems "the zip of ${source} is ${zip_name}, not ${expected_zip_name}\n")
endif()

file(SHA256 ${built} digest)
message(STATUS "${digest}  ${built}")
file(SHA256 ${EXE} digest)
message(STATUS "${digest}  ${EXE}")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXE} ${built} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  string(APPEND problems "${built} differs from ${EXE}\n")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${unzipped} ${unzipped}/*)
if(NOT files STREQUAL expected_files)
  string(APPEND problems "the zip in ${unzipped} holds ${files}, not ${expected_files}\n")
else()
  foreach(file IN LISTS files)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                            ${WORK_DIR}/package-under-test/unzip/${file} ${unzipped}/${file}
                    RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      string(APPEND problems "${unzipped}/${file} differs from the build under test's\n")
    endif()
  endforeach()
endif()

if(NOT problems)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                          ${WORK_DIR}/package-under-test/${zip_name}
                          ${WORK_DIR}/package-of-the-copy/${zip_name}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    string(APPEND problems "the zips hold the same files but differ as zips (owners, modes, "
                           "times or framing)\n")
  endif()
endif()

if(problems)
  # Keep the copy's build for a look with cmp -l or objdump.
  message(FATAL_ERROR "not reproducible:\n${problems}(build kept in ${WORK_DIR})")
endif()
# The copy and its build stay for the signing tests, and so does the zip of
# the build under test, which they check with scripts/verify-release.
file(REMOVE_RECURSE ${WORK_DIR}/package-of-the-copy ${WORK_DIR}/package-under-test/unzip)
