/*
 * Builds the texts the tool shows about itself from the built-in settings and the build's commit
 * and prerelease flag: the version name, the line of built-in values and the help. Each function
 * reads settings:: into a fresh string, so what it prints is always what this program was built
 * with.
 */
#include "usage.hpp"

#include "settings.hpp"
#include "source_commit.hpp"

namespace ssip {

// Return the two values source_commit.hpp defines; version_name() takes them as arguments.
std::string_view source_commit() {
    return built_source_commit;
}

bool prerelease_build() {
    return built_prerelease;
}

// With version 1.0.0, prerelease true and an empty commit the name is "set-static-ip 1.0.0-pre"; a
// non-empty commit adds " (commit <commit>)" after it.
std::string version_name(std::string_view commit, bool prerelease) {
    std::string name = "set-static-ip ";
    name += settings::version;
    if (prerelease) {
        name += "-pre";
    }
    if (!commit.empty()) {
        name += " (commit ";
        name += commit;
        name += ')';
    }
    return name;
}

std::string built_in_values() {
    std::string text = "adapter ";
    text += settings::target_mac;
    text += ", address ";
    text += settings::static_ip;
    text += ", mask ";
    text += settings::subnet_mask;
    return text;
}

// Splices the version, hardware address, address and mask into fixed text. The exit statuses it
// lists, 0, 1, 101 and 160, are the values of exit_success, exit_not_done, exit_stopped and
// exit_bad_arguments in run_tool.hpp, and must change with them.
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
        "Usage: set-static-ip [--check | --dry-run | --version | /?] [--if-needed]\n"
        "                     [--undo] [--wait SECONDS] [--log FILE]\n"
        "  (no flag)       set the address on every adapter with that hardware address\n"
        "  --undo          put back on DHCP each such adapter that holds what a run set\n"
        "  --check         whether a run (with --undo: an undo) would change anything;\n"
        "                  changes nothing; status 0 no, 1 yes, or 101 or 160 as any run\n"
        "  --if-needed     change only adapters that are not yet as asked\n"
        "  --wait SECONDS  when no adapter matches, look again once a second for up to\n"
        "                  SECONDS (1-3600)\n"
        "  --dry-run       show the adapters and what a run would do; change nothing\n"
        "  --version       show the version and the values built into this program\n"
        "  /?              show this help (also /h, /help, -?, -h, --help)\n"
        "  --log FILE      add a record of the run to FILE\n"
        "Long flags count in any case, and with - or / for --; -WhatIf is --dry-run.\n"
        "A value follows its flag after a space, '=' or ':' (--log=FILE, /log:FILE).\n"
        "Installer switches (/quiet, /s, /norestart, ...) are ignored, others refused.\n"
        "Exit status:\n"
        "  0    done; also after /?, --version and --dry-run; --check: nothing to change\n"
        "  1    netsh refused the change for some adapter (its words are on stderr),\n"
        "       or the adapter does not hold the address afterwards;\n"
        "       --check: a run would change something\n"
        "  101  the run had to stop (the reason is on stderr)\n"
        "  160  an argument was not understood; nothing was changed\n";
    return text;
}

}  // namespace ssip
