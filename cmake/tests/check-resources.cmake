# The exe embeds the project's manifest unchanged, and a version resource
# whose numbers and texts carry the project() version and the file's name,
# and whose FileFlags and ProductVersion mark a pre-release exactly when the
# build is not a release's: when RELEASE (SET_STATIC_IP_RELEASE) is empty,
# a release is a source commit (COMMIT, else the HEAD of SOURCE_DIR) that
# carries the tag v<VERSION>.
#
#   cmake -DWRESTOOL=<wrestool> -DEXE=<exe> -DMANIFEST=<manifest source>
#         -DVERSION=<x.y.z> -DSOURCE_DIR=<sources> -DCOMMIT=<hash or empty>
#         -DRELEASE=<ON, OFF or empty> -DWORK_DIR=<scratch dir>
#         -P check-resources.cmake
cmake_minimum_required(VERSION 3.20)

if(RELEASE STREQUAL "")
  set(RELEASE OFF)
  if(NOT COMMIT)
    execute_process(COMMAND git -C ${SOURCE_DIR} rev-parse --verify HEAD
                    OUTPUT_VARIABLE COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  execute_process(COMMAND git -C ${SOURCE_DIR} tag --points-at ${COMMIT}
                  OUTPUT_VARIABLE tags ERROR_QUIET)
  string(REGEX REPLACE "\n" ";" tags "${tags}")
  if(COMMIT AND "v${VERSION}" IN_LIST tags)
    set(RELEASE ON)
  endif()
endif()
if(RELEASE)
  set(flags_hex 00000000)
  set(product_version ${VERSION})
else()
  # VS_FF_PRERELEASE
  set(flags_hex 02000000)
  set(product_version ${VERSION}-pre)
endif()
message(STATUS "expected: release ${RELEASE}, ProductVersion ${product_version}")

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(problems "")

# Extracts resource type `type` (numeric) into `file`, and sets `found` to
# whether the exe holds one.
function(extract type file found)
  execute_process(COMMAND ${WRESTOOL} -x --raw --type=${type} ${EXE}
                  OUTPUT_FILE ${file} RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "wrestool failed on ${EXE}: ${err}")
  endif()
  file(SIZE ${file} size)
  if(size EQUAL 0)
    set(${found} FALSE PARENT_SCOPE)
  else()
    set(${found} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Appends a problem for each of the texts (ARGN) that is not `present`
# (or not `absent`) in the embedded manifest, worded "the manifest <verb> ...".
macro(manifest_parts want verb)
  foreach(part ${ARGN})
    string(FIND "${embedded}" "${part}" at)
    if(("${want}" STREQUAL "present" AND at EQUAL -1)
       OR ("${want}" STREQUAL "absent" AND NOT at EQUAL -1))
      string(APPEND problems "the manifest ${verb} ${part}\n")
    endif()
  endforeach()
endmacro()

# The manifest (RT_MANIFEST, 24): exactly the source file.
extract(24 ${WORK_DIR}/manifest.xml has_manifest)
if(NOT has_manifest)
  string(APPEND problems "no manifest embedded\n")
else()
  file(READ ${WORK_DIR}/manifest.xml embedded)
  file(READ ${MANIFEST} expected)
  if(NOT embedded STREQUAL expected)
    string(APPEND problems "the embedded manifest differs from ${MANIFEST}\n")
  endif()
  manifest_parts(present "lacks" "level=\"asInvoker\""
                 "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>")
  # Nothing that would change how Windows runs the tool: no elevation, no
  # UI access, no DPI or other run-time setting.
  manifest_parts(absent "holds" "requireAdministrator" "highestAvailable" "uiAccess=\"true\""
                 "windowsSettings")
endif()

# The version resource (RT_VERSION, 16).
extract(16 ${WORK_DIR}/version.bin has_version)
if(NOT has_version)
  string(APPEND problems "no version resource embedded\n")
else()
  # VS_FIXEDFILEINFO: signature FEEF04BD, structure version 1.0, then file
  # and product version as (major << 16 | minor, patch << 16 | 0), each
  # 32-bit word little-endian.
  string(REPLACE "." ";" numbers ${VERSION})
  list(GET numbers 0 major)
  list(GET numbers 1 minor)
  list(GET numbers 2 patch)
  function(le16 value out_var)
    math(EXPR low "${value} & 0xFF" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR high "(${value} >> 8) & 0xFF" OUTPUT_FORMAT HEXADECIMAL)
    foreach(byte low high)
      string(REGEX REPLACE "^0x" "" ${byte} "${${byte}}")
      string(LENGTH "${${byte}}" length)
      if(length EQUAL 1)
        set(${byte} "0${${byte}}")
      endif()
    endforeach()
    set(${out_var} "${low}${high}" PARENT_SCOPE)
  endfunction()
  le16(${major} major_hex)
  le16(${minor} minor_hex)
  le16(${patch} patch_hex)
  set(pair "${minor_hex}${major_hex}0000${patch_hex}")
  file(READ ${WORK_DIR}/version.bin version_hex HEX)
  string(FIND "${version_hex}" "bd04effe00000100${pair}${pair}" at)
  if(at EQUAL -1)
    string(APPEND problems "the fixed file and product version are not ${VERSION}.0\n")
  endif()
  # Then the flags' mask (VS_FFI_FILEFLAGSMASK) and the flags.
  string(FIND "${version_hex}" "bd04effe00000100${pair}${pair}3f000000${flags_hex}" at)
  if(at EQUAL -1)
    string(APPEND problems "the FileFlags are not ${flags_hex} (little-endian)\n")
  endif()

  file(STRINGS ${WORK_DIR}/version.bin texts ENCODING UTF-16LE)
  foreach(part "FileVersion" "ProductVersion" "${VERSION}" "${product_version}"
          "ProductName" "set-static-ip"
          "FileDescription" "OriginalFilename" "set-static-ip.exe")
    if(NOT part IN_LIST texts)
      string(APPEND problems "the version resource lacks the text \"${part}\"\n")
    endif()
  endforeach()
  list(JOIN texts " | " joined)
  message(STATUS "version texts: ${joined}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
if(problems)
  message(FATAL_ERROR "${EXE}:\n${problems}")
endif()
