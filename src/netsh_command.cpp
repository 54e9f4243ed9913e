/*
 * Builds the netsh argument lists for a static address or for DHCP and turns them into one Windows
 * command line through build_command_line() and append_argument(). netsh.exe is looked up only in
 * the system directory. run_netsh() starts it there, with that directory as the working directory.
 * When netsh exits with a non-zero status, its decoded output is written to standard error as a
 * report and returned with the status.
 */
#include "netsh_command.hpp"

#include <optional>

#include "failure.hpp"
#include "settings.hpp"

namespace ssip {

std::vector<std::string> netsh_arguments(std::string_view name, std::string_view address,
                                         std::string_view mask) {
    return {
        "interface",
        "ipv4",
        "set",
        "address",
        "name=",
        std::string(name),
        "static",
        std::string(address),
        std::string(mask),
    };
}

std::vector<std::string> netsh_dhcp_arguments(std::string_view name) {
    return {"interface", "ipv4", "set", "address", "name=", std::string(name), "dhcp"};
}

void append_argument(std::string& command_line, std::string_view argument) {
    // An adapter name such as "Local Area Connection" holds spaces and is quoted; an empty
    // argument is quoted so it still counts as one argument.
    const bool quote = argument.empty() || argument.find_first_of(" \t") != std::string_view::npos;
    if (quote) {
        command_line += '"';
    }
    std::size_t backslashes = 0;
    // Backslashes are written as they come and only counted, and any other character resets the
    // count. For a\"b, the one backslash already written gets two more before the quote, giving
    // a\\\"b.
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
        } else {
            if (c == '"') {
                // The pending backslashes are doubled and one more escapes
                // the quote itself.
                command_line.append(backslashes + 1, '\\');
            }
            backslashes = 0;
        }
        command_line += c;
    }
    if (quote) {
        // Trailing backslashes would otherwise escape the closing quote.
        command_line.append(backslashes, '\\');
        command_line += '"';
    }
}

std::string build_command_line(std::string_view program,
                               const std::vector<std::string>& arguments) {
    const auto has_nul = [](std::string_view text) {
        return text.find('\0') != std::string_view::npos;
    };
    // Once nul is true it stays true. The program and every argument are checked before anything
    // is built, so a failure never leaves a partial line.
    bool nul = has_nul(program);
    for (const std::string& argument : arguments) {
        nul = nul || has_nul(argument);
    }
    if (nul) {
        throw Failure(std::string(launch_failure_prefix) + "nul byte found in provided data");
    }

    // The program is always quoted, even without spaces: "netsh" is written as "netsh" in double
    // quotes.
    std::string command_line = "\"";
    command_line += program;
    command_line += '"';
    for (const std::string& argument : arguments) {
        command_line += ' ';
        append_argument(command_line, argument);
    }
    return command_line;
}

std::string join_path(std::string_view directory, std::string_view file) {
    std::string path(directory);
    // "C:\Windows\system32" and "netsh.exe" are joined by one backslash. A directory that already
    // ends in '\' or '/' gets none added, and an empty directory gives the bare file name.
    if (!path.empty() && path.back() != '\\' && path.back() != '/') {
        path += '\\';
    }
    path += file;
    return path;
}

std::optional<NetshLocation> netsh_location(Platform& platform) {
    std::optional<std::string> system = platform.system_directory();
    if (!system) {
        return std::nullopt;
    }
    std::string path = join_path(*system, netsh_file);
    return NetshLocation{std::move(*system), std::move(path)};
}

NetshLocation find_netsh(Platform& platform) {
    std::optional<NetshLocation> netsh = netsh_location(platform);
    // A missing system directory and a missing file both end in the same Failure; only the text
    // after the colon tells them apart.
    if (netsh && platform.exists(netsh->path)) {
        return std::move(*netsh);
    }
    std::string message(launch_failure_prefix);
    message += program_not_found;
    message += ": ";
    message += netsh ? std::string_view(netsh->path) : no_system_directory;
    throw Failure(message);
}

std::string netsh_command_line(std::string_view name, std::string_view address) {
    return build_command_line(netsh_program, netsh_arguments(name, address, settings::subnet_mask));
}

std::string netsh_dhcp_command_line(std::string_view name) {
    return build_command_line(netsh_program, netsh_dhcp_arguments(name));
}

namespace {

// netsh with `command_line` for the adapter `name`, and its refusal.
std::optional<NetshRefusal> run_netsh(Platform& platform, std::string_view name,
                                      const std::string& command_line) {
    // find_netsh() runs on each call, so the file is checked just before each start.
    const NetshLocation netsh = find_netsh(platform);
    const ChildResult result = platform.run_captured(netsh.path, command_line, netsh.directory);
    if (result.exit_status == 0) {
        return std::nullopt;
    }
    // Standard output then standard error, each decoded on its own (a cut at
    // the bound must not join with the other stream), on lines of their own.
    std::string text = platform.decode_child_text(result.out.kept());
    // A line feed is added only when standard output is non-empty and lacks one, so standard error
    // starts on a line of its own; empty output adds nothing.
    if (!text.empty() && text.back() != '\n') {
        text += '\n';
    }
    text += platform.decode_child_text(result.err.kept());
    platform.write_stderr(netsh_failure_report(name, result.exit_status, text, result.out.dropped(),
                                               result.err.dropped()));
    // The refusal carries the same combined text that the report just showed.
    return NetshRefusal{result.exit_status, std::move(text)};
}

}  // namespace

std::optional<NetshRefusal> set_adapter_address(Platform& platform, std::string_view name,
                                                std::string_view address) {
    return run_netsh(platform, name, netsh_command_line(name, address));
}

std::optional<NetshRefusal> set_adapter_dhcp(Platform& platform, std::string_view name) {
    return run_netsh(platform, name, netsh_dhcp_command_line(name));
}

}  // namespace ssip
