// The adapter list that a run, a check and a dry run work on. With --wait,
// an adapter that comes late (a USB or dock adapter, a driver still
// loading) is still found: while no adapter matches, the adapters are
// listed again about once a second until one does or the time is up.
#pragma once

#include <optional>
#include <vector>

#include "platform.hpp"
#include "run_log.hpp"

namespace ssip {

inline constexpr unsigned wait_interval_ms = 1000;

struct Listing {
    std::vector<AdapterEntry> adapters;
    bool waited = false;          // it had to list again
    unsigned waited_seconds = 0;  // for how long, rounded to the second
};

// Lists the adapters (throws Failure as the listing does), waiting for a
// match for up to `wait_seconds` when given. When the time runs out with no
// match, standard error says so ("set-static-ip: no adapter matches <mac>
// after waiting <n> s"), so that a task's history shows it; the result is
// then that of a listing without a match. With a log, the list and the wait
// go into its record. Each listing asks for `details` of the adapters.
Listing list_for_run(Platform& platform, std::optional<unsigned> wait_seconds, RunLog* log,
                     const AdapterDetails& details = {});

bool any_target(const std::vector<AdapterEntry>& adapters);

}  // namespace ssip
