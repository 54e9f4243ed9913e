// The texts that answer --version and a request for help, with the values
// built into this program: the same exe name is built with other values, and
// these texts are how an administrator tells which one is at hand.
#pragma once

#include <string>
#include <string_view>

#include "text.hpp"

namespace ssip {

// The git commit this program was built from (40 hexadecimal digits), or
// empty for a build from sources without one.
std::string_view source_commit();

// Whether this program is a pre-release: built from a commit that does not
// carry the tag of its version's release (cmake/write-source-commit.cmake).
bool prerelease_build();

// "set-static-ip <version> (commit <commit>)", or "set-static-ip <version>"
// when `commit` is empty; a pre-release's version is "<version>-pre", as its
// ProductVersion says: it comes before that release, and behaves as no
// release does.
std::string version_name(std::string_view commit, bool prerelease);

// version_name() with this build's mark.
inline std::string version_name(std::string_view commit) {
    return version_name(commit, prerelease_build());
}

// "adapter <mac>, address <address>, mask <mask>": the built-in values.
std::string built_in_values();

// The answer to --version: version_name(commit) and built_in_values(), each
// a line of its own that fits 80 columns whatever the values.
inline std::string version_text(std::string_view commit, bool prerelease = prerelease_build()) {
    return joined({version_name(commit, prerelease), "\n", built_in_values(), "\n"});
}

// The usage, one screen of at most 79 columns and 28 lines: what the tool
// does with which values, that it needs an elevated prompt, the arguments
// and the forms they take, the exit statuses and the version.
std::string help_text();

}  // namespace ssip
