#include "adapter_scan.hpp"

#include <vector>

#include "netsh_command.hpp"
#include "settings.hpp"
#include "standard_output.hpp"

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

bool is_target(const AdapterEntry& adapter) {
    return adapter.mac && *adapter.mac == settings::target_mac;
}

bool run_scan(Platform& platform) {
    const std::string static_ip{settings::static_ip};

    const std::vector<AdapterEntry> adapters = platform.list_adapters();
    bool every_change_taken = true;
    for (const AdapterEntry& adapter : adapters) {
        if (!is_target(adapter)) {
            continue;
        }
        print_stdout(platform, announcement_line(adapter.name, static_ip, settings::subnet_mask));
        if (!set_adapter_address(platform, adapter.name, static_ip)) {
            every_change_taken = false;
        }
    }
    return every_change_taken;
}

}  // namespace ssip
