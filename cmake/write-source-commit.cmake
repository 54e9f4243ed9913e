# Writes the headers that name the git commit the build is from, which
# --version and the log show (src/usage.cpp), and say whether that commit is
# a release's, for the code and the version resource (res/set-static-ip.rc.in).
# Run at every build, so that a new commit or tag reaches the exe without a
# new configure; each header is rewritten only when it changes, so nothing
# else is built again.
#
#   cmake -DSOURCE_DIR=<sources> -DCOMMIT=<hash or empty> -DVERSION=<x.y.z>
#         -DRELEASE=<ON, OFF or empty> -DOUT=<header> -DRC_OUT=<rc header>
#         -P write-source-commit.cmake
#
# The commit is the one the SBOM names (cmake/write-sbom.py): COMMIT
# (SET_STATIC_IP_SOURCE_COMMIT, given to builds of copies that are no git
# checkouts, such as the release check's), else the HEAD of SOURCE_DIR, else
# none: a build from sources without git names only its version.
#
# A release is a commit that carries the tag v<VERSION> in SOURCE_DIR's
# repository; every other build (another commit, a clone without tags,
# sources without git) is a pre-release of VERSION, the next release. A copy
# that is no git checkout is told with RELEASE (SET_STATIC_IP_RELEASE).
cmake_minimum_required(VERSION 3.21)

find_program(GIT_COMMAND git)
if(NOT COMMIT AND GIT_COMMAND)
  execute_process(COMMAND ${GIT_COMMAND} -C ${SOURCE_DIR} rev-parse --verify HEAD
                  OUTPUT_VARIABLE COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(COMMIT "")
  endif()
endif()
if(COMMIT AND NOT COMMIT MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "the source commit \"${COMMIT}\" is not a git hash")
endif()

if(RELEASE STREQUAL "")
  set(RELEASE OFF)
  if(COMMIT AND GIT_COMMAND)
    execute_process(COMMAND ${GIT_COMMAND} -C ${SOURCE_DIR} rev-parse --verify --quiet
                            "refs/tags/v${VERSION}^{commit}"
                    OUTPUT_VARIABLE tagged OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE status)
    if(status EQUAL 0 AND tagged STREQUAL COMMIT)
      set(RELEASE ON)
    endif()
  endif()
endif()
if(RELEASE)
  set(prerelease false)
  set(flags 0)
  set(product_version "${VERSION}")
else()
  set(prerelease true)
  set(flags VS_FF_PRERELEASE)
  set(product_version "${VERSION}-pre")
endif()

# Writes `text` to `out`, unless it holds that already.
function(write_if_changed out text)
  file(WRITE ${out}.new "${text}")
  file(COPY_FILE ${out}.new ${out} ONLY_IF_DIFFERENT)
  file(REMOVE ${out}.new)
endfunction()

write_if_changed(${OUT}
"// Written by cmake/write-source-commit.cmake: the commit this build is from,
// and whether it is a release's.
#pragma once

#include <string_view>

namespace ssip {

inline constexpr std::string_view built_source_commit = \"${COMMIT}\";
inline constexpr bool built_prerelease = ${prerelease};

}  // namespace ssip
")

write_if_changed(${RC_OUT}
"// Written by cmake/write-source-commit.cmake: the version resource's mark
// of a pre-release, and the product version that names it.
#define SSIP_FILE_FLAGS ${flags}
#define SSIP_PRODUCT_VERSION \"${product_version}\"
")
