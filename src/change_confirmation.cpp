#include "change_confirmation.hpp"

#include <vector>

#include "text.hpp"

namespace ssip {

namespace {

Verdict judged(const AdapterEntry& adapter, bool bound_reached) {
    Verdict verdict{Verdict::Kind::not_confirmed, adapter, standing_of(adapter)};
    if (!adapter.connected) {
        verdict.kind = Verdict::Kind::not_connected;
    } else if (verdict.standing == Standing::as_asked) {
        verdict.kind = Verdict::Kind::confirmed;
    } else if (verdict.standing == Standing::tentative && bound_reached) {
        verdict.kind = Verdict::Kind::detection_running;
    }
    return verdict;
}

bool worth_waiting_for(const Verdict& verdict) {
    return verdict.kind == Verdict::Kind::not_confirmed &&
           (verdict.standing == Standing::tentative || verdict.standing == Standing::absent);
}

}  // namespace

Verdict confirm_change(Platform& platform, std::uint64_t luid) {
    const std::uint64_t start = platform.monotonic_ms();
    for (;;) {
        const std::vector<AdapterEntry> adapters = platform.list_adapters();
        const AdapterEntry* found = nullptr;
        for (const AdapterEntry& adapter : adapters) {
            if (adapter.luid == luid) {
                found = &adapter;
                break;
            }
        }
        if (found == nullptr) {
            return {Verdict::Kind::gone, {}, Standing::absent};
        }
        const bool bound_reached = platform.monotonic_ms() - start >= confirm_bound_ms;
        Verdict verdict = judged(*found, bound_reached);
        if (bound_reached || !worth_waiting_for(verdict)) {
            return verdict;
        }
        platform.pause_ms(confirm_interval_ms);
    }
}

bool change_taken(const Verdict& verdict) {
    return verdict.kind == Verdict::Kind::confirmed ||
           verdict.kind == Verdict::Kind::detection_running ||
           verdict.kind == Verdict::Kind::not_connected;
}

std::string verdict_text(const Verdict& verdict) {
    return verdict.kind == Verdict::Kind::gone ? std::string("it is no longer listed")
                                               : standing_text(verdict.after, verdict.standing);
}

std::string not_taken_report(std::string_view name, const Verdict& verdict) {
    return joined({"set-static-ip: netsh exited 0, but \"", one_line_text(name),
                   "\" does not hold ", wanted_address_text(), ": ", verdict_text(verdict), "\n"});
}

}  // namespace ssip
