#include "run_log.hpp"

#include <cstdio>

#include "adapter_scan.hpp"
#include "failure.hpp"
#include "netsh_output.hpp"
#include "text.hpp"
#include "usage.hpp"

namespace ssip {

namespace {

std::string quoted(std::string_view text) {
    return '"' + one_line_text(text) + '"';
}

// The log's path in a diagnostic, which goes to a console: ASCII only.
std::string quoted_path(std::string_view path) {
    return '"' + ascii_text(path) + '"';
}

std::unique_ptr<LogFile> opened_log(Platform& platform, const std::string& path) {
    LogOpening opening = platform.open_log(path);
    switch (opening.kind) {
        case LogOpening::Kind::opened:
            return std::move(opening.file);
        case LogOpening::Kind::failed:
            throw Failure("cannot open the log " + quoted_path(path) + ": " + opening.description);
        case LogOpening::Kind::reparse_point:
            throw Failure("the log " + quoted_path(path) +
                          " is a symbolic link, junction or other reparse point, which the "
                          "tool does not write through");
        case LogOpening::Kind::not_a_file:
            throw Failure("the log " + quoted_path(path) + " is not a regular file but " +
                          opening.description);
    }
    throw Failure("cannot open the log " + quoted_path(path));
}

}  // namespace

std::string iso_time(const UtcTime& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return text;
}

RunLog::RunLog(Platform& platform, const std::string& path, const std::vector<std::string>& args,
               bool dry_run)
    : path_(path),
      prefix_(iso_time(platform.utc_time()) + ' ' + one_line_text(platform.computer_name()) + ' ') {
    file_ = opened_log(platform, path);
    add_line(version_name(source_commit()) + (dry_run ? ": dry run, nothing is changed" : ": run"));
    add_line("built in: " + built_in_values());
    std::string arguments = "arguments:";
    for (const std::string& arg : args) {
        arguments += ' ';
        arguments += quoted(arg);
    }
    add_line(arguments);
}

void RunLog::add_line(std::string_view text) {
    record_ += prefix_;
    record_ += text;
    record_ += '\n';
}

void RunLog::listed(const std::vector<AdapterEntry>& adapters) {
    bool matched = false;
    for (const AdapterEntry& adapter : adapters) {
        if (is_target(adapter)) {
            matched = true;
            add_line("match " + quoted(adapter.name) + " has " + ipv4_text(adapter));
        }
    }
    if (!matched) {
        add_line("no adapter matches (" + std::to_string(adapters.size()) + " listed)");
    }
}

void RunLog::netsh_refused(std::string_view name, std::uint32_t status, std::string_view words) {
    add_line("netsh refused the change for " + quoted(name) + " with exit status " +
             exit_status_text(status));
    std::string_view rest = trim_blank_lines(words);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            add_line("netsh: " + one_line_text(line));
        }
    }
}

void RunLog::stopped(std::string_view what, std::string_view detail) noexcept {
    try {
        add_line("stopped: " + one_line_text(std::string(what) + std::string(detail)));
    } catch (...) {
        // No memory for it: the record still ends with the status.
    }
}

void RunLog::finish(int status) {
    add_line("exit status " + std::to_string(status));
    if (const std::optional<std::string> error = file_->append(record_)) {
        throw Failure("cannot write the log " + quoted_path(path_) + ": " + *error);
    }
}

}  // namespace ssip
