#include "adapter_scan.hpp"

#include "adapter_listing.hpp"
#include "adapter_state.hpp"
#include "adapter_undo.hpp"
#include "change_confirmation.hpp"
#include "netsh_command.hpp"
#include "settings.hpp"
#include "standard_output.hpp"
#include "text.hpp"

namespace ssip {

std::string announcement_line(std::string_view name, std::string_view address,
                              std::string_view mask) {
    std::string line = "netsh interface ipv4 set address name=\"";
    line += name;
    line += "\" static ";
    line += address;
    line += ' ';
    line += mask;
    line += " \n";
    return line;
}

std::string undo_announcement_line(std::string_view name) {
    std::string line = "netsh interface ipv4 set address name=\"";
    line += one_line_text(name);
    line += "\" dhcp\n";
    return line;
}

std::optional<AdapterEntry> still_the_match(Platform& platform, const AdapterEntry& match,
                                            RunLog* log) {
    std::optional<AdapterEntry> now = platform.adapter_by_luid(match.luid);
    if (now && is_target(*now)) {
        return now;
    }
    platform.write_stderr(
        joined({"set-static-ip: \"", one_line_text(match.name), "\" is no longer listed with ",
                settings::target_mac, "; left alone\n"}));
    if (log) {
        log->no_longer_listed(match.name);
    }
    return std::nullopt;
}

namespace {

// netsh for one matching adapter, and whether the change took.
bool configure(Platform& platform, const AdapterEntry& match, RunLog* log) {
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
    if (options.undo) {
        return undo_matches(platform, listing, log);
    }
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
        every_change_taken = configure(platform, adapter, log) && every_change_taken;
    }
    return every_change_taken;
}

}  // namespace ssip
