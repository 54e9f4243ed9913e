/*
 * Builds the --check report. run_check lists the adapters once through list_for_run, then walks
 * the matching ones, writing one line for each and a closing summary, and prints the whole report
 * to standard output in one piece. With Aim::dhcp_again the same listing goes to check_undo
 * instead, which judges each match with set_by_this_tool rather than its standing. Both paths add
 * each judged adapter to the log when one is given, and the boolean they return is the caller's
 * "nothing to do" answer.
 */
#include "adapter_check.hpp"

#include <cstddef>
#include <string>

#include "adapter_listing.hpp"
#include "adapter_state.hpp"
#include "settings.hpp"
#include "standard_output.hpp"
#include "text.hpp"

namespace ssip {

namespace {

// Picks the closing line by checking the counts in order, no match first and then no difference;
// e.g. differing 1, matches 2, listed 5 gives "a run would change 1 of 2 matching adapters (5
// listed)".
std::string summary(std::size_t differing, std::size_t matches, std::size_t listed) {
    const std::string listed_text = joined({" (", decimal(listed), " listed)\n"});
    if (matches == 0) {
        return joined({"nothing to do: no adapter matches ", settings::target_mac, listed_text});
    }
    if (differing == 0) {
        return joined({"nothing to do: ", decimal(matches),
                       matches == 1 ? " matching adapter as a run leaves it"
                                    : " matching adapters as a run leaves them",
                       listed_text});
    }
    return joined({"a run would change ", decimal(differing), " of ", decimal(matches),
                   matches == 1 ? " matching adapter" : " matching adapters", listed_text});
}

// Same order of checks as summary(), with ours counting the matches set by this tool: ours 0,
// matches 3, listed 4 gives "nothing to undo: 3 matching adapters not set by this tool (4
// listed)".
std::string undo_summary(std::size_t ours, std::size_t matches, std::size_t listed) {
    const std::string listed_text = joined({" (", decimal(listed), " listed)\n"});
    const std::string_view adapters = matches == 1 ? " matching adapter" : " matching adapters";
    if (matches == 0) {
        return joined({"nothing to undo: no adapter matches ", settings::target_mac, listed_text});
    }
    if (ours == 0) {
        return joined({"nothing to undo: ", decimal(matches), adapters, " not set by this tool",
                       listed_text});
    }
    return joined(
        {"an undo would change ", decimal(ours), " of ", decimal(matches), adapters, listed_text});
}

// --check --undo: the report, and whether nothing would be undone.
bool check_undo(Platform& platform, RunLog* log, const Listing& listing) {
    // Collected whole and printed once at the end, so the summary line always follows every
    // adapter line.
    std::string report;
    std::size_t matches = 0;
    std::size_t ours = 0;
    for (const AdapterEntry& adapter : listing.adapters) {
        if (!is_target(adapter)) {
            continue;
        }
        ++matches;
        const bool set = set_by_this_tool(adapter);
        ours += set ? 1 : 0;
        // held_text shows both the live addresses and the stored configuration, since
        // set_by_this_tool accepts either one.
        const std::string holds = held_text(adapter);
        report += joined({set ? "set by this tool \"" : "not set by this tool \"",
                          one_line_text(adapter.name), "\" ", one_line_text(holds), "\n"});
        if (log) {
            log->undo_judged(adapter.name, set, holds);
        }
    }
    report += undo_summary(ours, matches, listing.adapters.size());
    print_stdout(platform, report);
    // Also true when nothing matches, since ours then stays 0.
    return ours == 0;
}

}  // namespace

bool run_check(Platform& platform, RunLog* log, std::optional<unsigned> wait_seconds, Aim aim) {
    // The listing is taken before the aim is looked at, so the undo check waits under --wait just
    // as the plain check does.
    const Listing listing = list_for_run(platform, wait_seconds, log);
    if (aim == Aim::dhcp_again) {
        return check_undo(platform, log, listing);
    }
    std::string report;
    std::size_t matches = 0;
    std::size_t differing = 0;
    for (const AdapterEntry& adapter : listing.adapters) {
        if (!is_target(adapter)) {
            continue;
        }
        ++matches;
        const Standing standing = standing_of(adapter);
        // Tentative, other_state and, without link, stored all count as done; only duplicate,
        // absent, differs and not_stored add to differing.
        const bool as_asked = as_a_run_leaves_it(standing);
        differing += as_asked ? 0 : 1;
        const std::string why = standing_text(adapter, standing);
        report += joined({as_asked ? "as asked  \"" : "differs   \"", one_line_text(adapter.name),
                          "\" ", one_line_text(why), "\n"});
        if (log) {
            log->checked(adapter.name, as_asked, why);
        }
    }
    report += summary(differing, matches, listing.adapters.size());
    print_stdout(platform, report);
    // Also true when no adapter matches, since differing then stays 0.
    return differing == 0;
}

}  // namespace ssip
