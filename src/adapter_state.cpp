#include "adapter_state.hpp"

#include "settings.hpp"
#include "text.hpp"

namespace ssip {

namespace {

bool is_wanted(const Ipv4Address& address) {
    return address.address == settings::static_ip &&
           address.prefix_length == settings::prefix_length;
}

std::string_view state_mark(DadState state) {
    switch (state) {
        case DadState::invalid:
            return " (invalid)";
        case DadState::tentative:
            return " (tentative)";
        case DadState::duplicate:
            return " (duplicate)";
        case DadState::deprecated:
            return " (deprecated)";
        case DadState::preferred:
            break;
    }
    return {};
}

}  // namespace

bool is_target(const AdapterEntry& adapter) {
    return adapter.mac && *adapter.mac == settings::target_mac;
}

Standing standing_of(const AdapterEntry& adapter) {
    bool present = false;
    for (const Ipv4Address& address : adapter.ipv4) {
        present = present || address.address == settings::static_ip;
    }
    if (!present) {
        return Standing::absent;
    }
    if (adapter.ipv4.size() != 1 || !is_wanted(adapter.ipv4.front()) || adapter.dhcp_enabled) {
        return Standing::differs;
    }
    switch (adapter.ipv4.front().dad_state) {
        case DadState::preferred:
            return Standing::as_asked;
        case DadState::tentative:
            return Standing::tentative;
        case DadState::duplicate:
            return Standing::duplicate;
        case DadState::invalid:
        case DadState::deprecated:
            break;
    }
    return Standing::other_state;
}

bool as_a_run_leaves_it(Standing standing) {
    return standing == Standing::as_asked || standing == Standing::tentative ||
           standing == Standing::other_state;
}

std::string ipv4_text(const AdapterEntry& adapter) {
    std::string text = adapter.ipv4.empty() ? "no IPv4 address" : "IPv4 ";
    for (const Ipv4Address& address : adapter.ipv4) {
        if (&address != &adapter.ipv4.front()) {
            text += ", ";
        }
        text += address.address;
        text += '/';
        text += decimal(address.prefix_length);
        text += state_mark(address.dad_state);
    }
    if (adapter.dhcp_enabled) {
        text += ", DHCP on";
    }
    return text;
}

std::string standing_text(const AdapterEntry& adapter, Standing standing) {
    if (standing == Standing::duplicate) {
        return joined({"another device on the network already uses ", settings::static_ip});
    }
    return "has " + ipv4_text(adapter);
}

std::string wanted_address_text() {
    return joined({settings::static_ip, "/", decimal(settings::prefix_length)});
}

}  // namespace ssip
