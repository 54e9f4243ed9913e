# Writes the header that names the git commit the build is from, which
# --version and the log show (src/usage.cpp). Run at every build, so that a
# new commit reaches the exe without a new configure; the header is rewritten
# only when the commit changes, so nothing else is built again.
#
#   cmake -DSOURCE_DIR=<sources> -DCOMMIT=<hash or empty> -DOUT=<header>
#         -P write-source-commit.cmake
#
# The commit is the one the SBOM names (cmake/write-sbom.py): COMMIT
# (SET_STATIC_IP_SOURCE_COMMIT, given to builds of copies that are no git
# checkouts, such as the release check's), else the HEAD of SOURCE_DIR, else
# none: a build from sources without git names only its version.
cmake_minimum_required(VERSION 3.21)

if(NOT COMMIT)
  find_program(GIT_COMMAND git)
  if(GIT_COMMAND)
    execute_process(COMMAND ${GIT_COMMAND} -C ${SOURCE_DIR} rev-parse --verify HEAD
                    OUTPUT_VARIABLE COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      set(COMMIT "")
    endif()
  endif()
endif()
if(COMMIT AND NOT COMMIT MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "the source commit \"${COMMIT}\" is not a git hash")
endif()

file(WRITE ${OUT}.new
"// Written by cmake/write-source-commit.cmake: the commit this build is from.
#pragma once

#include <string_view>

namespace ssip {

inline constexpr std::string_view built_source_commit = \"${COMMIT}\";

}  // namespace ssip
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
