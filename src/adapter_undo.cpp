/*
 * Puts back on DHCP each matching adapter that set_by_this_tool() recognises, one at a time in
 * list order. undo_matches judges every target, records that judgement, and hands only those it
 * judged ours to undo_one. undo_one fetches the adapter again by LUID through still_the_match,
 * announces and runs netsh, then polls with look_until_settled until back_on_dhcp holds, the
 * adapter is gone or the bound passes. A failure on one adapter never stops the others; it only
 * makes the combined result false.
 */
#include "adapter_undo.hpp"

#include <optional>

#include "adapter_state.hpp"
#include "before_netsh.hpp"
#include "change_confirmation.hpp"
#include "netsh_command.hpp"
#include "standard_output.hpp"
#include "text.hpp"

namespace ssip {

namespace {

// netsh for one adapter set by this tool, and whether it is back on DHCP.
bool undo_one(Platform& platform, const AdapterEntry& match, RunLog* log) {
    const std::optional<AdapterEntry> now = still_the_match(platform, match, log);
    if (!now) {
        return false;
    }
    print_stdout(platform, undo_announcement_line(now->name));
    if (const std::optional<NetshRefusal> refusal = set_adapter_dhcp(platform, now->name)) {
        if (log) {
            log->netsh_refused(now->name, refusal->exit_status, refusal->words);
        }
        return false;
    }
    const Look look =
        look_until_settled(platform, now->luid,
                           [](const AdapterEntry& adapter, bool) { return back_on_dhcp(adapter); });
    // Checked again because look_until_settled also returns when the bound is reached or the
    // adapter is gone, and neither of those means the change took.
    const bool back = look.adapter && back_on_dhcp(*look.adapter);
    const std::string why = look.adapter ? held_text(*look.adapter) : "it is no longer listed";
    if (log) {
        log->undone(now->name, back, why);
    }
    if (!back) {
        platform.write_stderr(
            joined({"set-static-ip: netsh exited 0, but \"", one_line_text(now->name),
                    "\" is not back on DHCP: ", one_line_text(why), "\n"}));
    }
    return back;
}

}  // namespace

bool back_on_dhcp(const AdapterEntry& adapter) {
    if (!adapter.stored || !adapter.stored->dhcp) {
        return false;
    }
    // A disconnected adapter has no live address to check, so its stored DHCP flag decides alone;
    // a connected one must also have dropped the address that lists_the_address looks for.
    return !adapter.connected || !lists_the_address(adapter);
}

bool undo_matches(Platform& platform, const Listing& listing, RunLog* log) {
    bool every_undo_taken = true;
    for (const AdapterEntry& adapter : listing.adapters) {
        if (!is_target(adapter)) {
            continue;
        }
        const bool ours = set_by_this_tool(adapter);
        if (log) {
            log->undo_judged(adapter.name, ours, held_text(adapter));
        }
        if (ours) {
            // undo_one comes first in the &&, so short-circuiting never skips an undo after an
            // earlier one failed.
            every_undo_taken = undo_one(platform, adapter, log) && every_undo_taken;
        }
    }
    return every_undo_taken;
}

}  // namespace ssip
