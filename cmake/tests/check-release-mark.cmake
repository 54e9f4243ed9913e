# Whether a build is a release's, as cmake/write-source-commit.cmake decides
# it, over a table: a commit that carries the tag v<version> (annotated or
# not) is a release; the commit after it, a tag of another version, a clone
# without the tag, sources without git and an unreadable commit are
# pre-releases; a copy told RELEASE is what it is told.
#
#   cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch> -P check-release-mark.cmake
cmake_minimum_required(VERSION 3.21)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/repo ${WORK_DIR}/plain)
set(problems "")

function(git)
  execute_process(COMMAND git -C ${WORK_DIR}/repo -c user.name=test -c user.email=test@test.invalid
                          ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ${ARGN}: ${err}")
  endif()
  set(git_out "${out}" PARENT_SCOPE)
endfunction()

# Appends a problem unless the headers written for `source` (COMMIT and
# RELEASE as given) say `want` (release or pre-release).
function(expect name want source commit release)
  set(out ${WORK_DIR}/out/${name})
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${source} -DCOMMIT=${commit}
                          -DVERSION=3.4.0 -DRELEASE=${release} -DOUT=${out}/source_commit.hpp
                          -DRC_OUT=${out}/release_mark.h
                          -P ${SOURCE_DIR}/cmake/write-source-commit.cmake
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(APPEND problems "${name}: the script failed: ${err}\n")
    set(problems "${problems}" PARENT_SCOPE)
    return()
  endif()
  file(READ ${out}/source_commit.hpp code)
  file(READ ${out}/release_mark.h rc)
  if(want STREQUAL "release")
    set(code_mark "built_prerelease = false;")
    set(rc_flags "#define SSIP_FILE_FLAGS 0\n")
    set(rc_version "#define SSIP_PRODUCT_VERSION \"3.4.0\"\n")
  else()
    set(code_mark "built_prerelease = true;")
    set(rc_flags "#define SSIP_FILE_FLAGS VS_FF_PRERELEASE\n")
    set(rc_version "#define SSIP_PRODUCT_VERSION \"3.4.0-pre\"\n")
  endif()
  foreach(pair "code;${code_mark}" "rc;${rc_flags}" "rc;${rc_version}")
    list(GET pair 0 text)
    list(GET pair 1 part)
    string(FIND "${${text}}" "${part}" at)
    if(at EQUAL -1)
      string(APPEND problems "${name}: not a ${want}: ${${text}}\n")
    endif()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

git(init --quiet)
file(WRITE ${WORK_DIR}/repo/file "one\n")
git(add file)
git(commit --quiet -m one)
git(rev-parse HEAD)
set(first ${git_out})
git(tag v3.4.0)
expect(tagged release ${WORK_DIR}/repo "" "")
expect(tagged-told-its-commit release ${WORK_DIR}/repo ${first} "")
git(tag -d v3.4.0)
git(tag -a -m "Version 3.4.0" v3.4.0)
expect(annotated release ${WORK_DIR}/repo "" "")
git(tag v3.4.1)
git(tag -d v3.4.0)
expect(another-versions-tag pre-release ${WORK_DIR}/repo "" "")
git(tag -a -m "Version 3.4.0" v3.4.0)
file(WRITE ${WORK_DIR}/repo/file "two\n")
git(commit --quiet -a -m two)
expect(the-next-commit pre-release ${WORK_DIR}/repo "" "")
expect(an-older-commit-told release ${WORK_DIR}/repo ${first} "")
git(tag -d v3.4.0)
expect(no-tags pre-release ${WORK_DIR}/repo "" "")
expect(no-git pre-release ${WORK_DIR}/plain "" "")
expect(no-git-told-a-commit pre-release ${WORK_DIR}/plain ${first} "")
expect(told-a-release release ${WORK_DIR}/plain ${first} ON)
expect(told-a-pre-release pre-release ${WORK_DIR}/plain ${first} OFF)

file(REMOVE_RECURSE ${WORK_DIR})
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
