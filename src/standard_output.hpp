// Writing the tool's own output (the announcement line, the dry run, help
// and version) to standard output.
#pragma once

#include <string_view>

#include "platform.hpp"

namespace ssip {

// Writes `text` to standard output. With no handle, or an invalid one, there
// is nobody to tell: the text is dropped and the run goes on. Any other write
// error throws Failure "failed printing to stdout: <description>".
void print_stdout(Platform& platform, std::string_view text);

}  // namespace ssip
