// Redirection trust: where Windows has it (older versions lack it), the
// process follows no junction that a user who is not an administrator made.
// The tool runs as SYSTEM and writes its log in a folder of the
// administrator's choosing; a junction planted along that path (in a folder
// standard users could write after all) must not take its writes elsewhere.
// The log's own checks (src/win32/log_file.cpp) refuse a link or junction
// along the path all the same, where this is missing too.
#pragma once

#include "win32/system_headers.hpp"

namespace ssip::win32 {

using SetMitigationPolicy = decltype(&::SetProcessMitigationPolicy);

// kernel32's SetProcessMitigationPolicy, looked up in the kernel32 the
// process already has (so nothing is loaded): nullptr where Windows lacks
// it. It is not imported, or the exe would not start there.
SetMitigationPolicy system_set_mitigation_policy();

// Turns the mitigation on through `set_policy` (the system's, unless a test
// gives another). True when it is on; a Windows without it, or one that
// refuses it, leaves the run as it was.
bool enforce_redirection_trust(SetMitigationPolicy set_policy = system_set_mitigation_policy());

}  // namespace ssip::win32
