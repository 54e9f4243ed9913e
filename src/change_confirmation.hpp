// After netsh exited 0 for an adapter: does the adapter now hold the address?
// netsh's 0 is not that answer: Windows stores an address that another
// device already uses and then holds it back, and a netsh that changes
// nothing exits 0 as well.
//
// The adapter alone is asked for again by its LUID (a rename does not lose
// it), and judged as standing_of() judges it: by what it has when connected,
// by what it stores without link:
//
//   found, and            verdict             counts as taken
//   stored, no link       not_connected       yes: Windows applies it once the link is up
//   as_asked              confirmed           yes
//   tentative at the end  detection_running   yes: nothing says it will fail
//   anything else         not_confirmed       no
//   not listed any more   gone                no
//
// While the address is absent or tentative on a connected adapter, it is
// asked for again every confirm_interval_ms, for confirm_bound_ms at most;
// an address there at once costs one look and nothing else.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "adapter_state.hpp"
#include "platform.hpp"

namespace ssip {

inline constexpr unsigned confirm_bound_ms = 5000;
inline constexpr unsigned confirm_interval_ms = 200;

struct Verdict {
    enum class Kind {
        confirmed,
        detection_running,
        not_connected,
        not_confirmed,
        gone,
    };
    Kind kind = Kind::confirmed;
    AdapterEntry after;  // the adapter as last seen; empty when gone
    Standing standing = Standing::as_asked;
};

// The last look at one adapter.
struct Look {
    std::optional<AdapterEntry> adapter;  // nullopt when it is gone
    bool bound_reached = false;           // confirm_bound_ms had passed by then
};

// Asks for the adapter with `luid` (adapter_by_luid(), which throws Failure
// as it does) until it is gone or `settled(adapter, bound_reached)` says its
// state is final, every confirm_interval_ms, for confirm_bound_ms at most.
Look look_until_settled(Platform& platform, std::uint64_t luid,
                        const std::function<bool(const AdapterEntry&, bool)>& settled);

// Asks for the adapter with `luid` again until it can be judged.
Verdict confirm_change(Platform& platform, std::uint64_t luid);

bool change_taken(const Verdict& verdict);

// What the adapter showed: standing_text() of it, "stored static <address>
// <mask>; takes effect once it is connected" or "stores <what>" without
// link, or "it is no longer listed".
std::string verdict_text(const Verdict& verdict);

// The diagnostic for a change that did not take, line feed included:
//   set-static-ip: netsh exited 0, but "<name>" does not hold <address>/<prefix>: <why>
//   set-static-ip: netsh exited 0, but "<name>" does not store <address> <mask>: stores <what>
std::string not_taken_report(std::string_view name, const Verdict& verdict);

}  // namespace ssip
