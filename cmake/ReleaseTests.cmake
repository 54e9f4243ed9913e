# Tests of the release artifact and of the build itself, as opposed to the
# unit tests of the code (tests/).

if(NOT WIN32)
  # The settings' checks and their wiring into the compiled code, on the
  # native build (they configure a native build of their own).
  # This build's core, which must hold none of this build's values.
  add_test(NAME settings
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                   -DWORK_DIR=${CMAKE_BINARY_DIR}/settings-test
                   -DCORE=$<TARGET_FILE:ssip_core> -DCORE_MAC=${SET_STATIC_IP_TARGET_MAC_TEXT}
                   -DCORE_ADDRESS=${SET_STATIC_IP_ADDRESS} -DCORE_MASK=${SET_STATIC_IP_MASK}
                   -P ${CMAKE_SOURCE_DIR}/cmake/tests/settings-test.cmake)
  return()
endif()

find_program(SSIP_WRESTOOL NAMES wrestool REQUIRED)

# Imports (KnownDLLs only), hardening flags, sections, strip, subsystem and
# size of the exe; and that the check finds each of those faults in small
# programs linked with one.
add_test(NAME release_binary
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/cmake/tests/check-binary.py
                 $<TARGET_FILE:set-static-ip>)
add_test(NAME release_binary_check
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/cmake/tests/check-binary-test.py
                 --compiler ${CMAKE_CXX_COMPILER} --work ${CMAKE_BINARY_DIR}/check-binary-test)

# The components the notices and the SBOM name are what the exe's link took
# (its link map); and that the check finds each mismatch.
add_test(NAME release_components
         COMMAND ${SSIP_PYTHON} ${CMAKE_SOURCE_DIR}/cmake/tests/check-components.py
                 --map ${SSIP_LINK_MAP} --build ${CMAKE_BINARY_DIR}
                 --compiler ${CMAKE_CXX_COMPILER})
add_test(NAME release_components_check
         COMMAND ${SSIP_PYTHON} ${CMAKE_SOURCE_DIR}/cmake/tests/check-components-test.py)

# The embedded manifest and version resource.
add_test(NAME release_resources
         COMMAND ${CMAKE_COMMAND} -DWRESTOOL=${SSIP_WRESTOOL} -DEXE=$<TARGET_FILE:set-static-ip>
                 -DMANIFEST=${CMAKE_SOURCE_DIR}/res/set-static-ip.manifest
                 -DVERSION=${PROJECT_VERSION} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                 "-DCOMMIT=${SET_STATIC_IP_SOURCE_COMMIT}" "-DRELEASE=${SET_STATIC_IP_RELEASE}"
                 -DWORK_DIR=${CMAKE_BINARY_DIR}/resources-test
                 -P ${CMAKE_SOURCE_DIR}/cmake/tests/check-resources.cmake)

# Whether a build is a release's or a pre-release, over a table of
# repositories, tags and copies (a git repository of its own in a scratch
# directory).
add_test(NAME release_mark
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                 -DWORK_DIR=${CMAKE_BINARY_DIR}/release-mark-test
                 -P ${CMAKE_SOURCE_DIR}/cmake/tests/check-release-mark.cmake)

# The SHA-256 written beside the exe matches it.
add_test(NAME release_checksum
         COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:set-static-ip>
                 -P ${CMAKE_SOURCE_DIR}/cmake/tests/check-sha256.cmake)

# A clean build of these sources, from a copy in a differently named
# directory, gives the same exe as this build, and a zip of the same
# contents. Slow-ish: a configure and a build of the exe alone. It leaves the
# copy and its build for the signing tests (tests/signing/), which configure
# that build for signing and sign it rather than build the exe once more.
add_test(NAME release_reproducible
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                 -DWORK_DIR=${SSIP_RELEASE_COPY_WORK} -DCOPY_SOURCE=${SSIP_RELEASE_COPY_SOURCE}
                 -DCOPY_BUILD=${SSIP_RELEASE_COPY_BUILD}
                 -DEXE=$<TARGET_FILE:set-static-ip>
                 -DBUILD_DIR=${CMAKE_BINARY_DIR} -DCPACK=${CMAKE_CPACK_COMMAND}
                 -DGENERATOR=${CMAKE_GENERATOR}
                 -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
                 -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE}
                 -DMAC=${SET_STATIC_IP_TARGET_MAC} -DADDRESS=${SET_STATIC_IP_ADDRESS}
                 -DMASK=${SET_STATIC_IP_MASK}
                 -P ${CMAKE_SOURCE_DIR}/cmake/tests/check-reproducible.cmake)
set_tests_properties(release_reproducible PROPERTIES TIMEOUT 900 FIXTURES_SETUP release_copy)

# The zip: its name, files and checksum, the SBOM's hashes, commit, settings,
# components and toolchain, the notices (cpack into a scratch directory of
# its own).
add_test(NAME release_package
         COMMAND ${SSIP_PYTHON} ${CMAKE_SOURCE_DIR}/cmake/tests/check-package.py
                 --cpack ${CMAKE_CPACK_COMMAND} --build ${CMAKE_BINARY_DIR}
                 --source-dir ${CMAKE_SOURCE_DIR} --compiler ${CMAKE_CXX_COMPILER}
                 --rc-compiler ${CMAKE_RC_COMPILER} --cmake ${CMAKE_COMMAND}
                 --make-program ${CMAKE_MAKE_PROGRAM}
                 --strip-nondeterminism ${SSIP_STRIP_NONDETERMINISM}
                 --generator ${CMAKE_GENERATOR}
                 --toolchain ${CMAKE_TOOLCHAIN_FILE} --build-type ${CMAKE_BUILD_TYPE}
                 --version ${PROJECT_VERSION} --settings ${SSIP_SETTINGS_FILE}
                 --work ${CMAKE_BINARY_DIR}/package-test)
