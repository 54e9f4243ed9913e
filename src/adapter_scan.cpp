#include "adapter_scan.hpp"

#include <vector>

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

bool is_target(const AdapterEntry& adapter) {
    return adapter.mac && *adapter.mac == settings::target_mac;
}

std::string ipv4_text(const AdapterEntry& adapter) {
    if (adapter.ipv4.empty()) {
        return "no IPv4 address";
    }
    std::string text = "IPv4 ";
    for (const Ipv4Address& address : adapter.ipv4) {
        if (&address != &adapter.ipv4.front()) {
            text += ", ";
        }
        text += address.address;
        text += '/';
        text += decimal(address.prefix_length);
    }
    return text;
}

bool run_scan(Platform& platform, RunLog* log) {
    const std::string static_ip{settings::static_ip};

    const std::vector<AdapterEntry> adapters = platform.list_adapters();
    if (log) {
        log->listed(adapters);
    }
    bool every_change_taken = true;
    for (const AdapterEntry& adapter : adapters) {
        if (!is_target(adapter)) {
            continue;
        }
        print_stdout(platform, announcement_line(adapter.name, static_ip, settings::subnet_mask));
        if (const std::optional<NetshRefusal> refusal =
                set_adapter_address(platform, adapter.name, static_ip)) {
            every_change_taken = false;
            if (log) {
                log->netsh_refused(adapter.name, refusal->exit_status, refusal->words);
            }
        }
    }
    return every_change_taken;
}

}  // namespace ssip
