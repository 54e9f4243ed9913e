/*
 * Builds the lines printed before netsh runs, and fetches a match again by LUID just before it
 * runs. A rename between the listing and netsh is followed this way, and an adapter that vanished
 * or lost the target hardware address is skipped with a diagnostic.
 */
#include "before_netsh.hpp"

#include "adapter_state.hpp"
#include "settings.hpp"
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
    line += name;
    line += "\" dhcp\n";
    return line;
}

std::optional<AdapterEntry> still_the_match(Platform& platform, const AdapterEntry& match,
                                            RunLog* log) {
    std::optional<AdapterEntry> now = platform.adapter_by_luid(match.luid);
    // An adapter that is found but no longer carries the target address is treated like one that
    // is gone: both are left alone and reported.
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

}  // namespace ssip
