// The adapter scan: list the adapters, pick those whose hardware address is
// the target, announce each one, hand it to netsh and confirm the change.
#pragma once

#include <optional>

#include "platform.hpp"
#include "run_log.hpp"

namespace ssip {

// What a run was asked for besides the change itself.
struct ScanOptions {
    // --if-needed: an adapter already as a run leaves it is left alone: no
    // line, no netsh.
    bool if_needed = false;
    // --wait: how long to wait for a matching adapter (list_for_run()).
    std::optional<unsigned> wait_seconds;
};

// Walks the adapter list once and configures every match in list order:
// the look and the announcement line (before_netsh.hpp), netsh, then the
// confirmation (change_confirmation.hpp).
// A change netsh refused, or one the adapter does not show, is reported on
// standard error and the walk goes on. Returns false when some change did
// not take; throws Failure when the run must end early. With a log, the
// list, each refusal and each verdict are added to its record.
bool run_scan(Platform& platform, RunLog* log = nullptr, const ScanOptions& options = {});

}  // namespace ssip
