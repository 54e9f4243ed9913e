# What `cmake --install` and the zip (cpack) hold, besides the exe that
# cmake/Signing.cmake installs into bin/:
#
#   README.md                 the administrator's document
#   LICENSE                   the project's MIT licence
#   THIRD-PARTY-NOTICES.txt   what the exe holds of others' code, and its licences
#   deploy/                   the recipes that install and run the tool: the
#                             start-up script, the scheduled tasks, Intune,
#                             DSC and Ansible, as the administrator edits them
#   set-static-ip.spdx.json   the SBOM: every other file's hashes, the source
#                             commit and the build's settings, the statically
#                             linked components, the toolchain's packages
#
# The notices are made at build time from the installed Debian packages'
# copyright files, and the SBOM at install time over the installed files, so
# it describes the exe actually shipped (signed or not).

set(SET_STATIC_IP_SOURCE_COMMIT "" CACHE STRING
    "Git commit the SBOM names; empty: the HEAD of the source directory when packaging")

# Debian's python3, which scripts/install-deps installs with the modules the
# scripts use, not whichever python3 comes first on PATH: a version manager's
# shim there (pyenv's) costs about a second of CPU at each start, and the
# configure, the notices, every SBOM and zip and the release checks start it
# some hundred times in a test run.
find_program(SSIP_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
# What normalizes the zip (below), and the SBOM names as one of the tools.
find_program(SSIP_STRIP_NONDETERMINISM NAMES strip-nondeterminism REQUIRED)

# The copyright files the notices are made of: a new toolchain makes them
# anew, and so does any package change (dpkg's status file, for the versions).
execute_process(
  COMMAND "${SSIP_PYTHON}" "${CMAKE_SOURCE_DIR}/cmake/static_components.py" "${CMAKE_CXX_COMPILER}"
  OUTPUT_VARIABLE ssip_components RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot tell which Debian packages the exe links statically:\n${error}")
endif()
string(REGEX MATCHALL "[^\t\n]+/copyright" ssip_copyright_files "${ssip_components}")
list(REMOVE_DUPLICATES ssip_copyright_files)

set(SSIP_NOTICES ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
add_custom_command(
  OUTPUT ${SSIP_NOTICES}
  COMMAND ${SSIP_PYTHON} ${CMAKE_SOURCE_DIR}/cmake/write-notices.py
          --compiler ${CMAKE_CXX_COMPILER} --version ${PROJECT_VERSION} --out ${SSIP_NOTICES}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/write-notices.py
          ${CMAKE_SOURCE_DIR}/cmake/static_components.py ${ssip_copyright_files}
          /var/lib/dpkg/status
  COMMENT "Writing THIRD-PARTY-NOTICES.txt"
  VERBATIM)
add_custom_target(notices ALL DEPENDS ${SSIP_NOTICES})

install(FILES README.md LICENSE ${SSIP_NOTICES} DESTINATION .)
# By name: a file left in deploy/ is not shipped by accident
# (cmake/tests/check-package.py holds the zip to the same list).
install(FILES deploy/startup.cmd deploy/register-tasks.ps1 deploy/intune-detect.ps1
              deploy/intune-remediate.ps1 deploy/intune-uninstall.ps1
              deploy/SetStaticIp.dsc.ps1 deploy/ansible-tasks.yml
        DESTINATION deploy)

# The zip's name: the version and the hardware address the exe looks for
# (its digits, upper case), so that two variants are never confused; the
# checks take it from cmake/sbom_fields.py (package_name), which must agree.
string(REPLACE ":" "" ssip_mac_digits "${SET_STATIC_IP_TARGET_MAC_TEXT}")
set(SSIP_PACKAGE_NAME set-static-ip-${PROJECT_VERSION}-${ssip_mac_digits}-win64)

# What the SBOM records of the configuration, for scripts/verify-release to
# configure its rebuild the same way: the built-in values, the build type,
# the generator and the toolchain file (relative to the sources when in them).
set(ssip_toolchain "")
if(CMAKE_TOOLCHAIN_FILE)
  get_filename_component(ssip_toolchain "${CMAKE_TOOLCHAIN_FILE}" ABSOLUTE)
  file(RELATIVE_PATH ssip_toolchain_relative "${CMAKE_SOURCE_DIR}" "${ssip_toolchain}")
  if(NOT ssip_toolchain_relative MATCHES "^\\.\\./")
    set(ssip_toolchain "${ssip_toolchain_relative}")
  endif()
endif()
# The SBOM step's command line, one bracket argument per word: whatever a
# value holds (a quote, a parenthesis, "${...}", a semicolon, a line break)
# reaches write-sbom.py as that one argument and is never read as CMake
# code. The build's settings are free text (CMAKE_BUILD_TYPE, the commit, the
# paths), and scripts/verify-release configures a rebuild with what a zip's
# SBOM records.
function(ssip_bracket_argument out_var value)
  # The closing bracket has more "=" than any "]=...=]" in the value, so
  # the value cannot end it; nor can a value that ends in "]=...=" (as
  # "Rel]" does), which with the closing bracket's first "]" would.
  set(equals "")
  while(TRUE)
    string(FIND "${value}]" "]${equals}]" at)
    if(at EQUAL -1)
      break()
    endif()
    string(APPEND equals "=")
  endwhile()
  # CMake drops a line break right after the opening bracket: one that the
  # value starts with is kept by putting another in front of it.
  set(first "")
  if(value MATCHES "^[\r\n]")
    set(first "\n")
  endif()
  set(${out_var} "${${out_var}}\n          [${equals}[${first}${value}]${equals}]"
      PARENT_SCOPE)
endfunction()
set(ssip_sbom_command "")
foreach(argument
        "${SSIP_PYTHON}" "${CMAKE_SOURCE_DIR}/cmake/write-sbom.py" "--out=set-static-ip.spdx.json"
        "--name=${SSIP_PACKAGE_NAME}" "--version=${PROJECT_VERSION}"
        "--compiler=${CMAKE_CXX_COMPILER}" "--rc-compiler=${CMAKE_RC_COMPILER}"
        "--cmake=${CMAKE_COMMAND}" "--make-program=${CMAKE_MAKE_PROGRAM}"
        "--strip-nondeterminism=${SSIP_STRIP_NONDETERMINISM}"
        "--source-dir=${CMAKE_SOURCE_DIR}" "--commit=${SET_STATIC_IP_SOURCE_COMMIT}"
        "--setting=CMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}"
        "--setting=CMAKE_GENERATOR=${CMAKE_GENERATOR}"
        "--setting=CMAKE_TOOLCHAIN_FILE=${ssip_toolchain}"
        "--setting=SET_STATIC_IP_TARGET_MAC=${SET_STATIC_IP_TARGET_MAC_TEXT}"
        "--setting=SET_STATIC_IP_ADDRESS=${SET_STATIC_IP_ADDRESS}"
        "--setting=SET_STATIC_IP_MASK=${SET_STATIC_IP_MASK}")
  ssip_bracket_argument(ssip_sbom_command "${argument}")
endforeach()

# Last: the SBOM covers everything installed before it. A script of its own,
# so that it can be run again over an installed tree,
#   cmake -DCMAKE_INSTALL_PREFIX=<tree> -P <build>/write-sbom.cmake
# which scripts/verify-release does over its rebuild with the release's
# (signed) exe put in.
set(SSIP_SBOM_SCRIPT ${CMAKE_BINARY_DIR}/write-sbom.cmake)
file(CONFIGURE OUTPUT ${SSIP_SBOM_SCRIPT} @ONLY CONTENT [[
execute_process(
  COMMAND @ssip_sbom_command@
          "--tree=$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "set-static-ip.spdx.json could not be written")
endif()
message(STATUS "Installing: $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/set-static-ip.spdx.json")
]])
install(SCRIPT ${SSIP_SBOM_SCRIPT})

# cpack (or cpack --preset windows): a zip of the above under a top directory
# of its own name, set-static-ip-<version>-<MAC digits>-win64/, and its
# SHA-256 in <zip>.sha256 beside it.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME set-static-ip)
set(CPACK_PACKAGE_VENDOR set-static-ip)
set(CPACK_PACKAGE_FILE_NAME ${SSIP_PACKAGE_NAME})
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# cpack writes the packager's user and group, the files' modes as they were
# installed and times in the packager's time zone: each set to what the
# sources decide before the checksum is written (cmake/normalize-zip.py), so
# that the zip is the same whoever packs it, and scripts/verify-release can
# hold a release to its rebuild byte for byte.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/normalize-zip.cmake)
set(CPACK_SSIP_PYTHON ${SSIP_PYTHON})
set(CPACK_SSIP_NORMALIZE_ZIP ${CMAKE_SOURCE_DIR}/cmake/normalize-zip.py)
set(CPACK_SSIP_STRIP_NONDETERMINISM ${SSIP_STRIP_NONDETERMINISM})
include(CPack)
