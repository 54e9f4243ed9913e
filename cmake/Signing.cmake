# Optional Authenticode signing of the release exe with osslsigncode, and the
# install rule that takes the signed exe when signing is on (so `cmake
# --install` and `cpack` ship it). The settings are in docs/signing.md; without
# them nothing here changes the build.
#
# The signed copy is <build>/signed/set-static-ip.exe with its .sha256: the
# linker's output stays the unsigned, reproducible exe that the release checks
# look at. The `sign` target makes it with cmake/sign-exe.sh. It is a step of
# its own, not part of `all`: the default build needs no password, and the
# password is given in the environment of the one command that signs
#
#   SET_STATIC_IP_SIGN_PASSWORD=... cmake --build <dir> --target sign
#
# (or in SET_STATIC_IP_SIGN_PASSWORD_FILE). Install and cpack refuse while
# the signed exe is missing or older than the linked one.

set(SET_STATIC_IP_SIGN_PKCS12 "" CACHE FILEPATH
    "PKCS#12 (.pfx/.p12) file with the code-signing certificate and its key; empty: no signing")
set(SET_STATIC_IP_SIGN_CERT "" CACHE FILEPATH
    "PEM code-signing certificate (then any intermediates), with SET_STATIC_IP_SIGN_KEY")
set(SET_STATIC_IP_SIGN_KEY "" CACHE FILEPATH "PEM private key of SET_STATIC_IP_SIGN_CERT")
set(SET_STATIC_IP_SIGN_PASSWORD_FILE "" CACHE FILEPATH
    "File holding the password; empty: the variable SET_STATIC_IP_SIGN_PASSWORD of the build")
set(SET_STATIC_IP_SIGN_TIMESTAMP_URL "" CACHE STRING
    "RFC 3161 time-stamp server; empty: no time stamp")
set(SET_STATIC_IP_SIGN_CA_FILE "" CACHE FILEPATH
    "CA certificates the signed exe must verify against; empty: the system's")
set(SET_STATIC_IP_SIGN_TIME "" CACHE STRING
    "Signing time in Unix seconds; empty: SOURCE_DATE_EPOCH, else the last commit's time")

# Stops the configure step for `setting`, whose value is `value`.
function(ssip_signing_error setting value)
  list(JOIN ARGN "" why)
  message(FATAL_ERROR "${setting} is \"${value}\": ${why}")
endfunction()

# Sets `out_var` to the signing time: SET_STATIC_IP_SIGN_TIME, else
# SOURCE_DATE_EPOCH, else the time of the sources' last commit.
function(ssip_signing_time out_var)
  set(time "${SET_STATIC_IP_SIGN_TIME}")
  set(setting SET_STATIC_IP_SIGN_TIME)
  if(time STREQUAL "" AND DEFINED ENV{SOURCE_DATE_EPOCH})
    set(time "$ENV{SOURCE_DATE_EPOCH}")
    set(setting "the environment variable SOURCE_DATE_EPOCH")
  endif()
  if(time STREQUAL "")
    find_package(Git QUIET)
    if(Git_FOUND)
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
                      OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE status ERROR_QUIET)
      if(NOT status EQUAL 0)
        set(time "")
      endif()
    endif()
    if(time STREQUAL "")
      message(FATAL_ERROR "signing needs a signing time and the sources are not a git checkout: "
                          "set SET_STATIC_IP_SIGN_TIME (Unix seconds) or SOURCE_DATE_EPOCH")
    endif()
  endif()
  if(NOT time MATCHES "^[0-9]+$")
    ssip_signing_error("${setting}" "${time}" "expected a time in Unix seconds")
  endif()
  set(${out_var} ${time} PARENT_SCOPE)
endfunction()

# Adds the `sign` target when the settings ask for it, and installs the exe
# of `target`: its signed copy then, the linker's output otherwise.
function(ssip_install_release_exe target)
  set(signed_dir ${CMAKE_BINARY_DIR}/signed)
  # A signed exe of an earlier configuration must never be installed or
  # zipped by mistake: it is made anew by this configuration or not at all.
  file(REMOVE_RECURSE ${signed_dir})

  # The password is never a CMake value: the cache is a plain-text file.
  if(DEFINED CACHE{SET_STATIC_IP_SIGN_PASSWORD} OR DEFINED SET_STATIC_IP_SIGN_PASSWORD)
    unset(SET_STATIC_IP_SIGN_PASSWORD CACHE)
    message(FATAL_ERROR "SET_STATIC_IP_SIGN_PASSWORD must not be a CMake setting (it was "
                        "removed from the cache): give it in the environment of the command "
                        "that builds the sign target, or put it in "
                        "SET_STATIC_IP_SIGN_PASSWORD_FILE")
  endif()

  if(SET_STATIC_IP_SIGN_PKCS12 STREQUAL "" AND SET_STATIC_IP_SIGN_CERT STREQUAL ""
     AND SET_STATIC_IP_SIGN_KEY STREQUAL "")
    install(TARGETS ${target} RUNTIME DESTINATION bin)
    return()
  endif()

  set(inputs "")
  set(options "")
  if(NOT SET_STATIC_IP_SIGN_PKCS12 STREQUAL "")
    if(NOT SET_STATIC_IP_SIGN_CERT STREQUAL "" OR NOT SET_STATIC_IP_SIGN_KEY STREQUAL "")
      message(FATAL_ERROR "set either SET_STATIC_IP_SIGN_PKCS12, or SET_STATIC_IP_SIGN_CERT "
                          "and SET_STATIC_IP_SIGN_KEY, not both")
    endif()
    list(APPEND options --pkcs12 ${SET_STATIC_IP_SIGN_PKCS12})
    list(APPEND inputs SET_STATIC_IP_SIGN_PKCS12)
  else()
    foreach(setting SET_STATIC_IP_SIGN_CERT SET_STATIC_IP_SIGN_KEY)
      if(${setting} STREQUAL "")
        message(FATAL_ERROR "${setting} is empty: SET_STATIC_IP_SIGN_CERT and "
                            "SET_STATIC_IP_SIGN_KEY go together")
      endif()
    endforeach()
    list(APPEND options --cert ${SET_STATIC_IP_SIGN_CERT} --key ${SET_STATIC_IP_SIGN_KEY})
    list(APPEND inputs SET_STATIC_IP_SIGN_CERT SET_STATIC_IP_SIGN_KEY)
  endif()
  if(NOT SET_STATIC_IP_SIGN_PASSWORD_FILE STREQUAL "")
    list(APPEND options --password-file ${SET_STATIC_IP_SIGN_PASSWORD_FILE})
    list(APPEND inputs SET_STATIC_IP_SIGN_PASSWORD_FILE)
  endif()
  if(NOT SET_STATIC_IP_SIGN_CA_FILE STREQUAL "")
    list(APPEND options --ca-file ${SET_STATIC_IP_SIGN_CA_FILE})
    list(APPEND inputs SET_STATIC_IP_SIGN_CA_FILE)
  endif()
  if(NOT SET_STATIC_IP_SIGN_TIMESTAMP_URL STREQUAL "")
    list(APPEND options --timestamp-url ${SET_STATIC_IP_SIGN_TIMESTAMP_URL})
  endif()
  set(depends "")
  foreach(setting IN LISTS inputs)
    if(NOT EXISTS "${${setting}}" OR IS_DIRECTORY "${${setting}}")
      ssip_signing_error(${setting} "${${setting}}" "no such file")
    endif()
    # The password file is read, not depended on: a new password alone
    # changes nothing in the signed exe.
    if(NOT setting STREQUAL "SET_STATIC_IP_SIGN_PASSWORD_FILE")
      list(APPEND depends "${${setting}}")
    endif()
  endforeach()
  ssip_signing_time(time)

  find_program(SSIP_OSSLSIGNCODE NAMES osslsigncode REQUIRED)
  find_program(SSIP_OPENSSL NAMES openssl REQUIRED)

  set(signed_path ${signed_dir}/${target}${CMAKE_EXECUTABLE_SUFFIX})
  add_custom_command(
    OUTPUT ${signed_path} ${signed_path}.sha256
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/sign-exe.sh --in $<TARGET_FILE:${target}> --out ${signed_path}
            --osslsigncode ${SSIP_OSSLSIGNCODE} --openssl ${SSIP_OPENSSL} --time ${time}
            ${options}
    DEPENDS ${target} $<TARGET_FILE:${target}> ${CMAKE_SOURCE_DIR}/cmake/sign-exe.sh ${depends}
    COMMENT "Signing ${target}${CMAKE_EXECUTABLE_SUFFIX} (Authenticode)"
    VERBATIM)
  add_custom_target(sign DEPENDS ${signed_path})
  # Install (and so cpack) takes the signed exe, and only one made from the
  # exe as now linked.
  set(linked_path $<TARGET_FILE:${target}>)
  install(CODE "
    if(NOT EXISTS \"${signed_path}\")
      message(FATAL_ERROR \"no signed exe at ${signed_path}: build the sign target first \"
                          \"(cmake --build ${CMAKE_BINARY_DIR} --target sign)\")
    endif()
    if(\"${linked_path}\" IS_NEWER_THAN \"${signed_path}\"
       AND NOT \"${signed_path}\" IS_NEWER_THAN \"${linked_path}\")
      message(FATAL_ERROR \"the signed exe ${signed_path} is older than ${linked_path}: \"
                          \"build the sign target again\")
    endif()")
  install(PROGRAMS ${signed_path} DESTINATION bin)

  message(STATUS "Signing: on; the signed exe is ${signed_path}")
endfunction()
