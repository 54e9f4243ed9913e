/*
 * Carries out a run: run_scan lists the adapters, skips those that are not the target and, with
 * --if-needed, targets already as a run leaves them, and hands each remaining match to configure.
 * configure looks the match up again, announces it, runs netsh and confirms the change, adding
 * each refusal and verdict to the log when one is given.
 */
#include "adapter_scan.hpp"

#include "adapter_listing.hpp"
#include "adapter_state.hpp"
#include "before_netsh.hpp"
#include "change_confirmation.hpp"
#include "netsh_command.hpp"
#include "settings.hpp"
#include "standard_output.hpp"

namespace ssip {

namespace {

// netsh for one matching adapter, and whether the change took.
bool configure(Platform& platform, const AdapterEntry& match, RunLog* log) {
    // The adapter is looked up again just before netsh; when it no longer has a current entry,
    // this adapter counts as not taken.
    const std::optional<AdapterEntry> now = still_the_match(platform, match, log);
    if (!now) {
        return false;
    }
    const AdapterEntry& adapter = *now;
    const std::string static_ip{settings::static_ip};
    print_stdout(platform, announcement_line(adapter.name, static_ip, settings::subnet_mask));
    if (const std::optional<NetshRefusal> refusal =
            set_adapter_address(platform, adapter.name, static_ip)) {
        if (log) {
            log->netsh_refused(adapter.name, refusal->exit_status, refusal->words);
        }
        return false;
    }
    // The confirmation asks about the refreshed entry, by its LUID.
    const Verdict verdict = confirm_change(platform, adapter.luid);
    if (log) {
        log->verdict(adapter.name, verdict);
    }
    if (!change_taken(verdict)) {
        platform.write_stderr(not_taken_report(adapter.name, verdict));
        return false;
    }
    return true;
}

}  // namespace

bool run_scan(Platform& platform, RunLog* log, const ScanOptions& options) {
    const Listing listing = list_for_run(platform, options.wait_seconds, log);
    bool every_change_taken = true;
    for (const AdapterEntry& adapter : listing.adapters) {
        if (!is_target(adapter)) {
            continue;
        }
        if (options.if_needed && as_a_run_leaves_it(standing_of(adapter))) {
            if (log) {
                log->already_as_asked(adapter.name);
            }
            continue;
        }
        // configure is called before the &&, so one failed adapter never stops later matches from
        // being configured.
        every_change_taken = configure(platform, adapter, log) && every_change_taken;
    }
    return every_change_taken;
}

}  // namespace ssip
