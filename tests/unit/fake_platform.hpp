// A scripted stand-in for the operating system, recording every call the
// tool makes in one ordered log so tests can check what happened when.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform.hpp"
#include "settings.hpp"

namespace ssip::testing {

// The stored configuration as a run leaves it, and as DHCP leaves it.
inline StoredIpv4 stored_static() {
    return {false, {std::string(settings::static_ip)}, {std::string(settings::subnet_mask)}, {}};
}
inline StoredIpv4 stored_dhcp() {
    return {true, {"0.0.0.0"}, {"0.0.0.0"}, {}};
}

class FakePlatform : public Platform {
  public:
    // Adapters to report. on_list, when set, runs first and may throw
    // (a Failure, or anything else) instead. Each listing first takes the
    // next of `listings`, while there is one, as `adapters`: the system as
    // it is from then on.
    std::vector<AdapterEntry> adapters;
    std::function<void()> on_list;
    std::vector<std::vector<AdapterEntry>> listings;
    // Runs before each look at one adapter (adapter_by_luid) and may throw,
    // as on_list does for a listing.
    std::function<void()> on_look;

    // The clock: pause_ms() moves it on, and nothing else does.
    std::uint64_t now_ms = 1000;

    // Outcome of each write_stdout call, in turn; `written` once exhausted.
    std::vector<WriteResult> write_results;

    std::optional<std::string> system_dir = "C:\\Windows\\system32";
    std::set<std::string> files = {"C:\\Windows\\system32\\netsh.exe"};

    // Called for each run: how the child ended. May throw to simulate a
    // launch failure. Unset: every run exits 0, writes nothing and, as netsh
    // does, stores what it was asked for on every matching adapter (static
    // with the built-in address and mask, or DHCP), changing nothing live.
    std::function<ChildResult(const std::string&, const std::string&)> on_run;

    // What the first open_log() answers: a log whose appends are logged as
    // "append <record>", or the failure given here (held: the log is held
    // by another process), with `log_permissions`; every later one answers
    // as `later_log_opening` says.
    LogOpening::Kind log_opening = LogOpening::Kind::opened;
    std::string log_opening_description;
    LogPermissions log_permissions;
    LogOpening::Kind later_log_opening = LogOpening::Kind::opened;
    // Outcome of each append, in turn (nullopt: written); written once
    // exhausted.
    std::vector<std::optional<std::string>> append_results;
    UtcTime time{2026, 12, 16, 23, 46, 34, 52};
    std::string computer = "PC-0815";
    std::uint32_t pid = 4711;

    // Everything that happened, in order: "list", "write <text>",
    // "run <application> | <command line>", "exists <path>", "stderr <text>",
    // "open_log <path>", "append <record>", "pause <ms>", "look <luid>".
    std::vector<std::string> log;
    // What each listing and each look asked for, in order. An adapter is
    // reported with only that: without ipv4, no addresses; without stored,
    // no stored configuration (and a look, as the system's, no DHCP).
    std::vector<AdapterDetails> listing_details;
    std::vector<AdapterDetails> look_details;
    // The working directory of each run, in order.
    std::vector<std::string> run_directories;

    std::vector<std::string> entries_with_prefix(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& entry : log) {
            if (entry.rfind(prefix, 0) == 0) {
                found.push_back(entry.substr(prefix.size()));
            }
        }
        return found;
    }

    // The log without the file-system probes: what the user would notice.
    std::vector<std::string> events() const {
        std::vector<std::string> found;
        for (const std::string& entry : log) {
            if (entry.rfind("exists ", 0) != 0) {
                found.push_back(entry);
            }
        }
        return found;
    }

    std::vector<AdapterEntry> list_adapters(const AdapterDetails& details) override {
        log.push_back("list");
        listing_details.push_back(details);
        if (on_list) {
            on_list();
        }
        next_listing();
        std::vector<AdapterEntry> listed;
        for (const AdapterEntry& entry : adapters) {
            listed.push_back(with_only(entry, details, false));
        }
        return listed;
    }

    // The one adapter with that LUID, logged as "look <luid>"; it takes the
    // next of `listings` as a listing does.
    std::optional<AdapterEntry> adapter_by_luid(std::uint64_t luid,
                                                const AdapterDetails& details) override {
        log.push_back("look " + std::to_string(luid));
        look_details.push_back(details);
        if (on_look) {
            on_look();
        }
        next_listing();
        for (AdapterEntry entry : adapters) {
            if (entry.luid == luid) {
                return with_only(entry, details, true);
            }
        }
        return std::nullopt;
    }

    WriteResult write_stdout(std::string_view text) override {
        log.push_back("write " + std::string(text));
        if (write_results.empty()) {
            return {};
        }
        WriteResult result = write_results.front();
        write_results.erase(write_results.begin());
        return result;
    }

    std::optional<std::string> system_directory() override { return system_dir; }

    bool exists(const std::string& candidate) override {
        log.push_back("exists " + candidate);
        return files.count(candidate) != 0;
    }

    ChildResult run_captured(const std::string& application, const std::string& command_line,
                             const std::string& working_directory) override {
        log.push_back("run " + application + " | " + command_line);
        run_directories.push_back(working_directory);
        if (on_run) {
            return on_run(application, command_line);
        }
        const bool dhcp = command_line.size() >= 5 &&
                          command_line.compare(command_line.size() - 5, 5, " dhcp") == 0;
        for (AdapterEntry& entry : adapters) {
            if (entry.mac == settings::target_mac) {
                entry.stored = dhcp ? stored_dhcp() : stored_static();
            }
        }
        return ChildResult{};
    }

    // A small stand-in for an OEM code page: ASCII, 0x8E as "Ä" and 0x94 as
    // "ö" (as code page 437 has them); any other byte does not decode.
    std::string decode_child_text(std::string_view bytes) override {
        std::string text;
        for (const char byte : bytes) {
            if (static_cast<unsigned char>(byte) < 0x80) {
                text += byte;
            } else if (byte == '\x8E') {
                text += "\u00C4";
            } else if (byte == '\x94') {
                text += "\u00F6";
            } else {
                text += "\uFFFD";
            }
        }
        return text;
    }

    void write_stderr(std::string_view text) override {
        log.push_back("stderr " + std::string(text));
    }

    LogOpening open_log(const std::string& path) override {
        log.push_back("open_log " + path);
        const bool first = !opened_a_log_;
        opened_a_log_ = true;
        const LogOpening::Kind kind = first ? log_opening : later_log_opening;
        if (kind != LogOpening::Kind::opened) {
            return {kind, first ? log_opening_description : "(later)", nullptr,
                    first ? log_permissions : LogPermissions{}};
        }
        return {LogOpening::Kind::opened,
                {},
                std::make_unique<File>(*this),
                first ? log_permissions : LogPermissions{}};
    }

    UtcTime utc_time() override { return time; }

    std::string computer_name() override { return computer; }

    std::uint32_t process_id() override { return pid; }

    std::uint64_t monotonic_ms() override { return now_ms; }

    void pause_ms(unsigned milliseconds) override {
        log.push_back("pause " + std::to_string(milliseconds));
        now_ms += milliseconds;
    }

  private:
    bool opened_a_log_ = false;
    static AdapterEntry with_only(AdapterEntry entry, const AdapterDetails& details, bool look) {
        if (!details.ipv4) {
            entry.ipv4.clear();
        }
        if (!details.stored) {
            entry.stored.reset();
            entry.dhcp_enabled = entry.dhcp_enabled && !look;
        }
        return entry;
    }

    void next_listing() {
        if (!listings.empty()) {
            adapters = listings.front();
            listings.erase(listings.begin());
        }
    }

    class File final : public LogFile {
      public:
        explicit File(FakePlatform& platform) : platform_(platform) {}
        std::optional<std::string> append(std::string_view record) override {
            platform_.log.push_back("append " + std::string(record));
            std::vector<std::optional<std::string>>& results = platform_.append_results;
            if (results.empty()) {
                return std::nullopt;
            }
            std::optional<std::string> result = results.front();
            results.erase(results.begin());
            return result;
        }

      private:
        FakePlatform& platform_;
    };
};

// A child that ended with `status` after writing `out` and `err`.
inline ChildResult child_result(std::uint32_t status, std::string_view out = {},
                                std::string_view err = {}) {
    ChildResult result;
    result.exit_status = status;
    result.out.append(out);
    result.err.append(err);
    return result;
}

// An adapter as the system lists it, not connected (so judged by what it
// stores), DHCP off, nothing stored. Its LUID is made from its name, so that the
// same adapter in a later listing has the same one; a test of a rename sets
// it itself.
inline AdapterEntry adapter(std::string name, std::optional<std::string> mac,
                            std::vector<Ipv4Address> ipv4 = {}) {
    AdapterEntry entry;
    entry.luid = 14695981039346656037u;  // FNV-1a
    for (const char c : name) {
        entry.luid = (entry.luid ^ static_cast<unsigned char>(c)) * 1099511628211u;
    }
    entry.name = std::move(name);
    entry.mac = std::move(mac);
    entry.ipv4 = std::move(ipv4);
    return entry;
}

// The entry of the fake's log that asks for the adapter made by adapter()
// with `name` by its LUID.
inline std::string look_for(const std::string& name) {
    return "look " + std::to_string(adapter(name, std::nullopt).luid);
}

// The same adapter, connected.
inline AdapterEntry connected(AdapterEntry entry) {
    entry.connected = true;
    return entry;
}

// The same adapter without link: judged by what it stores.
inline AdapterEntry disconnected(AdapterEntry entry) {
    entry.connected = false;
    return entry;
}

// adapter(), connected: judged by what it has.
inline AdapterEntry connected_adapter(std::string name, std::optional<std::string> mac,
                                      std::vector<Ipv4Address> ipv4 = {}) {
    return connected(adapter(std::move(name), std::move(mac), std::move(ipv4)));
}

// netsh's words when it is not run as administrator.
inline const std::string elevation =
    "The requested operation requires elevation (Run as administrator).";

// The same adapter storing `stored` (nullopt: nothing).
inline AdapterEntry storing(AdapterEntry entry, std::optional<StoredIpv4> stored) {
    entry.stored = std::move(stored);
    return entry;
}

// The same adapter with DHCP for IPv4 on.
inline AdapterEntry with_dhcp(AdapterEntry entry) {
    entry.dhcp_enabled = true;
    return entry;
}

// The built-in address as the system lists it once set, in `state`.
inline Ipv4Address wanted_address(DadState state = DadState::preferred) {
    return {std::string(settings::static_ip), settings::prefix_length, state};
}

// The same adapter as netsh leaves it: the built-in address alone, DHCP off,
// and stored so.
inline AdapterEntry as_set(AdapterEntry entry, DadState state = DadState::preferred) {
    entry.ipv4 = {wanted_address(state)};
    entry.dhcp_enabled = false;
    entry.stored = stored_static();
    return entry;
}

// Each netsh run sets the address as netsh does, on every matching adapter
// (in `state`): the next listing shows it.
inline void netsh_sets_the_address(FakePlatform& platform, DadState state = DadState::preferred) {
    platform.on_run = [&platform, state](const std::string&, const std::string&) {
        for (AdapterEntry& entry : platform.adapters) {
            if (entry.mac == settings::target_mac) {
                entry = as_set(entry, state);
            }
        }
        return ChildResult{};
    };
}

}  // namespace ssip::testing
