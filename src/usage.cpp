#include "usage.hpp"

#include "settings.hpp"

namespace ssip {

std::string version_line() {
    std::string line = "set-static-ip ";
    line += settings::version;
    line += ": adapter ";
    line += settings::target_mac;
    line += ", address ";
    line += settings::static_ip;
    line += ", mask ";
    line += settings::subnet_mask;
    line += '\n';
    return line;
}

std::string help_text() {
    // Each built-in value stands on a line with room for its longest form.
    std::string text = "set-static-ip ";
    text += settings::version;
    text +=
        "\n"
        "Gives the network adapter whose hardware address is ";
    text += settings::target_mac;
    text +=
        "\n"
        "the static IPv4 address ";
    text += settings::static_ip;
    text += " with mask ";
    text += settings::subnet_mask;
    text +=
        ".\n"
        "It runs netsh to do so, and needs an elevated prompt (Run as administrator).\n"
        "\n"
        "Usage: set-static-ip [--dry-run | --version | /?]\n"
        "  (no flag)   set the address on every adapter with that hardware address\n"
        "  --dry-run   show the adapters and what a run would do; change nothing\n"
        "  --version   show the version and the values built into this program\n"
        "  /?          show this help (also /h, /help, -?, -h, --help)\n"
        "Any other argument is ignored.\n"
        "\n"
        "Exit status:\n"
        "  0    done; also after /?, --version and --dry-run\n"
        "  1    netsh refused the change for some adapter (its words are on stderr)\n"
        "  101  the run had to stop (the reason is on stderr)\n";
    return text;
}

}  // namespace ssip
