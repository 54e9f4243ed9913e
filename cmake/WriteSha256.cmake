# Writes <FILE>.sha256 holding FILE's SHA-256 in the format `sha256sum -c`
# checks: "<hex digest>  <file name>".
#
#   cmake -DFILE=<path> -P WriteSha256.cmake
cmake_minimum_required(VERSION 3.20)

file(SHA256 "${FILE}" digest)
get_filename_component(name "${FILE}" NAME)
file(WRITE "${FILE}.sha256" "${digest}  ${name}\n")
