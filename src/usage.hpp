// The texts that answer --version and a request for help, with the values
// built into this program: the same exe name is built with other values, and
// these texts are how an administrator tells which one is at hand.
#pragma once

#include <string>

namespace ssip {

// One line, line feed included:
//   set-static-ip <version>: adapter <mac>, address <address>, mask <mask>
std::string version_line();

// The usage, one screen of at most 79 columns: what the tool does with which
// values, that it needs an elevated prompt, the flags, the exit statuses and
// the version.
std::string help_text();

}  // namespace ssip
