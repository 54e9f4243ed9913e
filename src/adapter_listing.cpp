#include "adapter_listing.hpp"

#include <algorithm>
#include <cstdint>

#include "adapter_state.hpp"
#include "settings.hpp"
#include "text.hpp"

namespace ssip {

bool any_target(const std::vector<AdapterEntry>& adapters) {
    for (const AdapterEntry& adapter : adapters) {
        if (is_target(adapter)) {
            return true;
        }
    }
    return false;
}

Listing list_for_run(Platform& platform, std::optional<unsigned> wait_seconds, RunLog* log) {
    Listing listing{platform.list_adapters()};
    if (wait_seconds && !any_target(listing.adapters)) {
        const std::uint64_t start = platform.monotonic_ms();
        const std::uint64_t bound = std::uint64_t{*wait_seconds} * 1000;
        std::uint64_t waited = 0;
        // The last pause is only what is left of the time, so that the last
        // look is at the bound, not up to a pause and a listing past it.
        while (waited < bound && !any_target(listing.adapters)) {
            platform.pause_ms(
                static_cast<unsigned>(std::min<std::uint64_t>(wait_interval_ms, bound - waited)));
            listing.adapters = platform.list_adapters();
            waited = platform.monotonic_ms() - start;
        }
        listing.waited = true;
        listing.waited_seconds = static_cast<unsigned>((waited + 500) / 1000);
        if (!any_target(listing.adapters)) {
            // It waited as long as it was asked to: a listing that ends past
            // the bound is looking, not waiting.
            listing.waited_seconds = *wait_seconds;
            platform.write_stderr(
                joined({"set-static-ip: no adapter matches ", settings::target_mac,
                        " after waiting ", decimal(listing.waited_seconds), " s\n"}));
        }
    }
    if (log) {
        log->listed(listing.adapters, listing.waited, listing.waited_seconds);
    }
    return listing;
}

}  // namespace ssip
