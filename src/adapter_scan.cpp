#include "adapter_scan.hpp"

#include <vector>

#include "failure.hpp"
#include "netsh_command.hpp"
#include "settings.hpp"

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

namespace {

void announce(Platform& platform, const std::string& line) {
    const WriteResult result = platform.write_stdout(line);
    // No handle, or an invalid one: there is nobody to tell, so the line is
    // dropped and the run goes on.
    if (result.kind == WriteResult::Kind::failed) {
        throw Failure("failed printing to stdout: " + result.description);
    }
}

}  // namespace

bool run_scan(Platform& platform) {
    const std::string target_mac{settings::target_mac};
    const std::string static_ip{settings::static_ip};

    const std::vector<AdapterEntry> adapters = platform.list_adapters();
    bool every_change_taken = true;
    for (const AdapterEntry& adapter : adapters) {
        if (!adapter.mac || *adapter.mac != target_mac) {
            continue;
        }
        announce(platform, announcement_line(adapter.name, static_ip, settings::subnet_mask));
        if (!set_adapter_address(platform, adapter.name, static_ip)) {
            every_change_taken = false;
        }
    }
    return every_change_taken;
}

}  // namespace ssip
