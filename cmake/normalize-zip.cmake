# cpack's post-build step (CPACK_POST_BUILD_SCRIPTS): the zip cpack wrote,
# normalized by cmake/normalize-zip.py before cpack copies it out and writes
# its checksum, so that it holds no byte of who packed it, where or when.
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  execute_process(
    COMMAND "${CPACK_SSIP_PYTHON}" "${CPACK_SSIP_NORMALIZE_ZIP}"
            --strip-nondeterminism "${CPACK_SSIP_STRIP_NONDETERMINISM}" "${zip}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${zip} could not be normalized")
  endif()
endforeach()
