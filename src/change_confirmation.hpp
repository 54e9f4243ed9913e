// After netsh exited 0 for an adapter: does the adapter now hold the address?
// netsh's 0 is not that answer: Windows stores an address that another
// device already uses and then holds it back, and a netsh that changes
// nothing exits 0 as well.
//
// The adapter is looked for again by its LUID (a rename does not lose it):
//
//   found, and            verdict             counts as taken
//   not connected         not_connected       yes: Windows may hold a static
//                                             address back until the link is up
//   as_asked              confirmed           yes
//   tentative at the end  detection_running   yes: nothing says it will fail
//   anything else         not_confirmed       no
//   not listed any more   gone                no
//
// While the address is absent or tentative, the adapters are listed again
// every confirm_interval_ms, for confirm_bound_ms at most; an address there
// at once costs one listing and nothing else.
#pragma once

#include <cstdint>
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
    AdapterEntry after;  // the adapter as last listed; empty when gone
    Standing standing = Standing::as_asked;
};

// Lists the adapters again (throws Failure as a listing does) until the
// adapter with `luid` can be judged.
Verdict confirm_change(Platform& platform, std::uint64_t luid);

bool change_taken(const Verdict& verdict);

// What the adapter showed: standing_text() of it, or "it is no longer listed".
std::string verdict_text(const Verdict& verdict);

// The diagnostic for a change that did not take, line feed included:
//   set-static-ip: netsh exited 0, but "<name>" does not hold <address>/<prefix>: <why>
std::string not_taken_report(std::string_view name, const Verdict& verdict);

}  // namespace ssip
