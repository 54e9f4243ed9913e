/*
 * Waits after netsh until an adapter reaches a final state, then turns what it shows into a
 * Verdict. look_until_settled polls adapter_by_luid every confirm_interval_ms and returns on the
 * first look where the adapter is gone, the bound has passed, or the caller's predicate says it is
 * settled. confirm_change supplies a predicate built from judged and worth_waiting_for, and the
 * undo path reuses the same loop with its own predicate. change_taken, verdict_text and
 * not_taken_report then read the Verdict.
 */
#include "change_confirmation.hpp"

#include "settings.hpp"
#include "text.hpp"

namespace ssip {

namespace {

Verdict judged(const AdapterEntry& adapter, bool bound_reached) {
    // Starts as not_confirmed and only the standings below change it, so any other standing, or
    // tentative before the bound, stays not_confirmed.
    Verdict verdict{Verdict::Kind::not_confirmed, adapter, standing_of(adapter)};
    if (verdict.standing == Standing::stored) {
        verdict.kind = Verdict::Kind::not_connected;
    } else if (verdict.standing == Standing::as_asked) {
        verdict.kind = Verdict::Kind::confirmed;
    } else if (verdict.standing == Standing::tentative && bound_reached) {
        // Tentative counts as detection_running only on the last look; before that it stays
        // not_confirmed, so worth_waiting_for keeps the poll going.
        verdict.kind = Verdict::Kind::detection_running;
    }
    return verdict;
}

// netsh writes the stored configuration before it exits, so only a live
// address is worth waiting for.
bool worth_waiting_for(const Verdict& verdict) {
    return verdict.kind == Verdict::Kind::not_confirmed &&
           (verdict.standing == Standing::tentative || verdict.standing == Standing::absent);
}

}  // namespace

Look look_until_settled(Platform& platform, std::uint64_t luid,
                        const std::function<bool(const AdapterEntry&, bool)>& settled) {
    const std::uint64_t start = platform.monotonic_ms();
    for (;;) {
        Look look{platform.adapter_by_luid(luid, AdapterDetails{}),
                  platform.monotonic_ms() - start >= confirm_bound_ms};
        if (!look.adapter || look.bound_reached || settled(*look.adapter, look.bound_reached)) {
            return look;
        }
        platform.pause_ms(confirm_interval_ms);
    }
}

Verdict confirm_change(Platform& platform, std::uint64_t luid) {
    const Look look =
        look_until_settled(platform, luid, [](const AdapterEntry& adapter, bool bound_reached) {
            return !worth_waiting_for(judged(adapter, bound_reached));
        });
    if (!look.adapter) {
        // A gone adapter gets an empty AdapterEntry with Standing::absent, which verdict_text
        // reports as "it is no longer listed".
        return {Verdict::Kind::gone, {}, Standing::absent};
    }
    return judged(*look.adapter, look.bound_reached);
}

bool change_taken(const Verdict& verdict) {
    return verdict.kind == Verdict::Kind::confirmed ||
           verdict.kind == Verdict::Kind::detection_running ||
           verdict.kind == Verdict::Kind::not_connected;
}

std::string verdict_text(const Verdict& verdict) {
    switch (verdict.kind) {
        case Verdict::Kind::gone:
            return "it is no longer listed";
        case Verdict::Kind::not_connected:
            return joined({"stored static ", settings::static_ip, " ", settings::subnet_mask,
                           "; takes effect once it is connected"});
        default:
            break;
    }
    // not_stored is described by what the adapter stores, not what it has live, matching the "does
    // not store" wording in not_taken_report.
    if (verdict.standing == Standing::not_stored) {
        return "stores " + stored_text(verdict.after);
    }
    return standing_text(verdict.after, verdict.standing);
}

std::string not_taken_report(std::string_view name, const Verdict& verdict) {
    const std::string wanted =
        verdict.standing == Standing::not_stored
            ? joined({"does not store ", settings::static_ip, " ", settings::subnet_mask})
            : "does not hold " + wanted_address_text();
    return joined({"set-static-ip: netsh exited 0, but \"", one_line_text(name), "\" ", wanted,
                   ": ", one_line_text(verdict_text(verdict)), "\n"});
}

}  // namespace ssip
