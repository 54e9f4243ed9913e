/*
 * Prints what a run or an undo would do without changing anything. Adapters come from
 * list_for_run, each is marked as a match or not, and every match gets what it has, what it
 * stores, how it is judged, and the netsh path and command line a real run would start. The whole
 * report is built in one string and printed once, after every adapter has been looked at. The
 * closing summary counts matches and, for an undo, those set by this tool.
 */
#include "dry_run.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "adapter_listing.hpp"
#include "adapter_state.hpp"
#include "netsh_command.hpp"
#include "settings.hpp"
#include "standard_output.hpp"
#include "text.hpp"

namespace ssip {

namespace {

// The first column, wide enough for "no match" and two spaces.
constexpr std::string_view match_mark = "match     ";
constexpr std::string_view no_match_mark = "no match  ";
// Same width as both marks, so detail lines line up under the quoted adapter name.
constexpr std::string_view indent = "          ";

void append_adapter(std::string& report, const AdapterEntry& adapter) {
    report += is_target(adapter) ? match_mark : no_match_mark;
    report += '"';
    report += one_line_text(adapter.name);
    report += "\" ";
    // A placeholder keeps the column filled when the adapter reports no hardware address.
    report += adapter.mac ? *adapter.mac : "(no hardware address)";
    report += '\n';
}

// The netsh.exe the real run would start, and its command line.
void append_would_run(Platform& platform, std::string& report, const std::string& command_line) {
    report += indent;
    report += "would run: ";
    const std::optional<NetshLocation> netsh = netsh_location(platform);
    // The path is checked for existence so that the preview shows when a real run could not start
    // netsh; when no location can be worked out at all, there is false and no_system_directory
    // stands in place of a path.
    const bool there = netsh && platform.exists(netsh->path);
    report += netsh ? std::string_view(netsh->path) : no_system_directory;
    if (netsh && !there) {
        report += ", which is not there";
    }
    // Reached both when no location is known and when the path is missing, so either case adds the
    // reason a real run stops.
    if (!there) {
        report += " (a real run stops: ";
        report += program_not_found;
        report += ')';
    }
    report += '\n';
    report += indent;
    report += "command line: ";
    // one_line_text keeps a name with control characters from breaking the report into extra
    // lines.
    report += one_line_text(command_line);
    report += '\n';
}

void append_line(std::string& report, std::string_view text) {
    report += indent;
    report += text;
    report += '\n';
}

// What the adapter has now (and, without link, what it stores: that is what
// it is judged by), and what the real run would start for it: the same
// netsh.exe, and the same command line.
void append_netsh(Platform& platform, std::string& report, const AdapterEntry& adapter) {
    append_line(report, "has " + ipv4_text(adapter));
    if (!adapter.connected) {
        append_line(report, "not connected; stores " + stored_text(adapter));
    }
    // Uses the same as_a_run_leaves_it test on the adapter's standing to show whether --if-needed
    // would skip it.
    append_line(report, as_a_run_leaves_it(standing_of(adapter))
                            ? "already as a run leaves it (--if-needed skips it)"
                            : "not as a run leaves it");
    append_would_run(platform, report, netsh_command_line(adapter.name, settings::static_ip));
}

// The same for an undo: what it holds, and the netsh that puts it back on
// DHCP when a run set it.
bool append_undo(Platform& platform, std::string& report, const AdapterEntry& adapter) {
    append_line(report, "has " + ipv4_text(adapter));
    append_line(report, "stores " + stored_text(adapter));
    const bool ours = set_by_this_tool(adapter);
    append_line(report, ours ? "set by this tool: an undo puts it back on DHCP"
                             : "not set by this tool: an undo leaves it alone");
    if (ours) {
        append_would_run(platform, report, netsh_dhcp_command_line(adapter.name));
    }
    // The result lets run_dry count how many times a real undo would run netsh.
    return ours;
}

}  // namespace

std::string dry_run_summary(std::size_t matches, std::size_t adapters) {
    if (matches == 0) {
        return "No adapter matches: a real run changes nothing.\n";
    }
    std::string line = std::to_string(matches) + " of " + std::to_string(adapters);
    line += adapters == 1 ? " adapter" : " adapters";
    line += matches == 1 ? " matches" : " match";
    line += ": a real run runs netsh ";
    // Example: 2 matches among 5 adapters gives "2 of 5 adapters match: a real run runs netsh 2
    // times."
    line += matches == 1 ? "once" : std::to_string(matches) + " times";
    line += ".\n";
    return line;
}

std::string dry_run_undo_summary(std::size_t ours, std::size_t matches, std::size_t adapters) {
    if (matches == 0) {
        return "No adapter matches: a real undo changes nothing.\n";
    }
    std::string line = std::to_string(matches) + " of " + std::to_string(adapters);
    line += adapters == 1 ? " adapter" : " adapters";
    line += matches == 1 ? " matches, " : " match, ";
    // With matches but none set by this tool, the line ends here, e.g. "1 of 3 adapters matches,
    // none set by this tool: a real undo changes nothing."
    if (ours == 0) {
        return line + "none set by this tool: a real undo changes nothing.\n";
    }
    line += std::to_string(ours);
    line += " set by this tool: a real undo runs netsh ";
    line += ours == 1 ? "once" : std::to_string(ours) + " times";
    line += ".\n";
    return line;
}

void run_dry(Platform& platform, RunLog* log, std::optional<unsigned> wait_seconds, Aim aim) {
    const bool undo = aim == Aim::dhcp_again;
    // Only the adapter list is kept; wait_seconds and the log are passed so that a dry run keeps
    // looking for a match in the same way.
    const std::vector<AdapterEntry> adapters = list_for_run(platform, wait_seconds, log).adapters;

    std::string report = "set-static-ip ";
    report += settings::version;
    report += undo ? " dry run, undo: nothing is changed.\nLooking for "
                   : " dry run: nothing is changed.\nLooking for ";
    report += settings::target_mac;
    report += undo ? " to undo " : " to set ";
    report += settings::static_ip;
    report += " mask ";
    report += settings::subnet_mask;
    report += ".\n";
    std::size_t matches = 0;
    std::size_t ours = 0;
    for (const AdapterEntry& adapter : adapters) {
        append_adapter(report, adapter);
        if (!is_target(adapter)) {
            continue;
        }
        ++matches;
        if (!undo) {
            append_netsh(platform, report, adapter);
        } else if (append_undo(platform, report, adapter)) {
            ++ours;
        }
    }
    report += undo ? dry_run_undo_summary(ours, matches, adapters.size())
                   : dry_run_summary(matches, adapters.size());
    print_stdout(platform, report);
}

}  // namespace ssip
