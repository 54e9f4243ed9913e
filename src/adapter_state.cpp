/*
 * Judges one adapter against what a run leaves on it. standing_of sorts a connected adapter by its
 * live IPv4 list and DHCP flag and an unlinked one by its stored configuration, and
 * as_a_run_leaves_it folds those standings into done or not done. set_by_this_tool and
 * address_from_dhcp make the undo's judgement from the same fields, and the text functions render
 * live and stored state for reports.
 */
#include "adapter_state.hpp"

#include <algorithm>
#include <cstddef>

#include "settings.hpp"
#include "text.hpp"

namespace ssip {

namespace {

// Both the address and the prefix length must match; the DAD state is not looked at here.
bool is_wanted(const Ipv4Address& address) {
    return address.address == settings::static_ip &&
           address.prefix_length == settings::prefix_length;
}

// A preferred address gets no mark, so ipv4_text marks only the addresses in some other state.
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

bool stored_as_a_run_leaves_it(const AdapterEntry& adapter) {
    const std::optional<StoredIpv4>& stored = adapter.stored;
    // Any unexpected value, DHCP on, or more than one address or mask fails the test; e.g. two
    // stored addresses fail even when the first one is right.
    return stored && stored->unexpected.empty() && !stored->dhcp && stored->addresses.size() == 1 &&
           stored->masks.size() == 1 && stored->addresses.front() == settings::static_ip &&
           stored->masks.front() == settings::subnet_mask;
}

namespace {

std::string uncapped_stored_text(const StoredIpv4& stored) {
    // When unexpected values are present they alone are shown, joined by ", ".
    if (!stored.unexpected.empty()) {
        std::string text;
        for (const std::string& value : stored.unexpected) {
            text += text.empty() ? "" : ", ";
            text += value;
        }
        return text;
    }
    if (stored.dhcp) {
        return "DHCP";
    }
    if (stored.addresses.empty() && stored.masks.empty()) {
        return "static, no address";
    }
    std::string text = "static ";
    // Pairs run to the longer list, so two addresses with one mask give "static A M, B (no mask)".
    const std::size_t pairs = std::max(stored.addresses.size(), stored.masks.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        if (i != 0) {
            text += ", ";
        }
        text += i < stored.addresses.size() ? stored.addresses[i] : "(no address)";
        text += ' ';
        text += i < stored.masks.size() ? stored.masks[i] : "(no mask)";
    }
    return text;
}

}  // namespace

std::string stored_text(const AdapterEntry& adapter) {
    if (!adapter.stored) {
        return "nothing";
    }
    return capped_text(uncapped_stored_text(*adapter.stored), stored_text_cap);
}

bool lists_the_address(const AdapterEntry& adapter) {
    return std::any_of(adapter.ipv4.begin(), adapter.ipv4.end(), [](const Ipv4Address& address) {
        return address.address == settings::static_ip;
    });
}

bool set_by_this_tool(const AdapterEntry& adapter) {
    // Either the live state or the stored one is enough, so an unlinked adapter that stores the
    // static setup still counts.
    return (!adapter.dhcp_enabled && adapter.ipv4.size() == 1 && is_wanted(adapter.ipv4.front())) ||
           stored_as_a_run_leaves_it(adapter);
}

bool address_from_dhcp(const AdapterEntry& adapter) {
    return adapter.dhcp_enabled && lists_the_address(adapter);
}

std::string held_text(const AdapterEntry& adapter) {
    return joined({"has ", ipv4_text(adapter), "; stores ", stored_text(adapter)});
}

Standing standing_of(const AdapterEntry& adapter) {
    if (!adapter.connected) {
        return stored_as_a_run_leaves_it(adapter) ? Standing::stored : Standing::not_stored;
    }
    // Checked before the exact match, so an adapter lacking the address entirely is absent rather
    // than differs, whatever its DHCP flag.
    if (!lists_the_address(adapter)) {
        return Standing::absent;
    }
    // An extra address, a wrong prefix, or DHCP on makes it differs, even with the address
    // present.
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
    // Duplicate is the one exact connected match left out, since another device uses the address.
    return standing == Standing::as_asked || standing == Standing::tentative ||
           standing == Standing::other_state || standing == Standing::stored;
}

std::string ipv4_text(const AdapterEntry& adapter) {
    std::string text = adapter.ipv4.empty() ? "no IPv4 address" : "IPv4 ";
    for (const Ipv4Address& address : adapter.ipv4) {
        // Compares by identity with the first element, so the separator goes before every entry
        // but the first.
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
    if (standing == Standing::stored || standing == Standing::not_stored) {
        return "not connected; stores " + stored_text(adapter);
    }
    return "has " + ipv4_text(adapter);
}

std::string wanted_address_text() {
    return joined({settings::static_ip, "/", decimal(settings::prefix_length)});
}

}  // namespace ssip
