/*
 * Sends text to standard output through the platform and turns a failed write into a Failure.
 */
#include "standard_output.hpp"

#include <string>

#include "failure.hpp"

namespace ssip {

void print_stdout(Platform& platform, std::string_view text) {
    const WriteResult result = platform.write_stdout(text);
    if (result.kind == WriteResult::Kind::failed) {
        throw Failure("failed printing to stdout: " + result.description);
    }
}

}  // namespace ssip
