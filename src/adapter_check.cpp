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

}  // namespace

bool run_check(Platform& platform, RunLog* log, std::optional<unsigned> wait_seconds) {
    const Listing listing = list_for_run(platform, wait_seconds, log);
    std::string report;
    std::size_t matches = 0;
    std::size_t differing = 0;
    for (const AdapterEntry& adapter : listing.adapters) {
        if (!is_target(adapter)) {
            continue;
        }
        ++matches;
        const Standing standing = standing_of(adapter);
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
    return differing == 0;
}

}  // namespace ssip
