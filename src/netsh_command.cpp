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

void append_argument(std::string& command_line, std::string_view argument) {
    const bool quote = argument.empty() || argument.find_first_of(" \t") != std::string_view::npos;
    if (quote) {
        command_line += '"';
    }
    std::size_t backslashes = 0;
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
    bool nul = has_nul(program);
    for (const std::string& argument : arguments) {
        nul = nul || has_nul(argument);
    }
    if (nul) {
        throw Failure(std::string(launch_failure_prefix) + "nul byte found in provided data");
    }

    std::string command_line = "\"";
    command_line += program;
    command_line += '"';
    for (const std::string& argument : arguments) {
        command_line += ' ';
        append_argument(command_line, argument);
    }
    return command_line;
}

std::vector<std::string> split_path_list(std::string_view path) {
    std::vector<std::string> entries;
    std::string entry;
    bool in_quote = false;
    for (const char c : path) {
        if (c == '"') {
            in_quote = !in_quote;
        } else if (c == ';' && !in_quote) {
            if (!entry.empty()) {
                entries.push_back(std::move(entry));
            }
            entry.clear();
        } else {
            entry += c;
        }
    }
    if (!entry.empty()) {
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_drive_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool is_absolute_path(std::string_view path) {
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        return true;
    }
    return path.size() >= 3 && is_drive_letter(path[0]) && path[1] == ':' && is_separator(path[2]);
}

std::string join_path(std::string_view directory, std::string_view file) {
    std::string path(directory);
    if (!path.empty() && !is_separator(path.back())) {
        path += '\\';
    }
    path += file;
    return path;
}

std::optional<std::string> search_executable(Platform& platform, std::string_view program) {
    const std::string file = std::string(program) + ".exe";

    // Each call either finds the file in `directory` or returns nullopt.
    const auto probe = [&](const std::string& directory) -> std::optional<std::string> {
        std::string candidate = join_path(directory, file);
        if (!is_absolute_path(candidate)) {
            std::optional<std::string> absolute = platform.full_path(candidate);
            if (!absolute) {
                return std::nullopt;
            }
            candidate = std::move(*absolute);
        }
        if (!platform.exists(candidate)) {
            return std::nullopt;
        }
        return candidate;
    };

    const std::optional<std::string> places[] = {
        platform.own_directory(),
        platform.system_directory(),
        platform.windows_directory(),
    };
    for (const auto& place : places) {
        if (place) {
            if (auto found = probe(*place)) {
                return found;
            }
        }
    }
    if (const std::optional<std::string> path = platform.path_variable()) {
        for (const std::string& directory : split_path_list(*path)) {
            if (auto found = probe(directory)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

std::string find_executable(Platform& platform, std::string_view program) {
    std::optional<std::string> found = search_executable(platform, program);
    if (!found) {
        throw Failure(std::string(launch_failure_prefix) + std::string(program_not_found));
    }
    return std::move(*found);
}

std::string netsh_command_line(std::string_view name, std::string_view address) {
    return build_command_line(netsh_program, netsh_arguments(name, address, settings::subnet_mask));
}

std::optional<NetshRefusal> set_adapter_address(Platform& platform, std::string_view name,
                                                std::string_view address) {
    const std::string application = find_executable(platform, netsh_program);
    const std::string command_line = netsh_command_line(name, address);
    const ChildResult result = platform.run_captured(application, command_line);
    if (result.exit_status == 0) {
        return std::nullopt;
    }
    // Standard output then standard error, each decoded on its own (a cut at
    // the bound must not join with the other stream), on lines of their own.
    std::string text = platform.decode_child_text(result.out.kept());
    if (!text.empty() && text.back() != '\n') {
        text += '\n';
    }
    text += platform.decode_child_text(result.err.kept());
    platform.write_stderr(netsh_failure_report(name, result.exit_status, text, result.out.dropped(),
                                               result.err.dropped()));
    return NetshRefusal{result.exit_status, std::move(text)};
}

}  // namespace ssip
