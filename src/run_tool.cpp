#include "run_tool.hpp"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "adapter_check.hpp"
#include "adapter_listing.hpp"
#include "adapter_scan.hpp"
#include "adapter_undo.hpp"
#include "command_line.hpp"
#include "dry_run.hpp"
#include "failure.hpp"
#include "run_log.hpp"
#include "standard_output.hpp"
#include "usage.hpp"

namespace ssip {

namespace {

// What the record's first line says was asked.
std::string_view record_title(const CommandLine& command) {
    const bool undo = command.aim == Aim::dhcp_again;
    switch (command.request) {
        case Request::check:
            return undo ? "check, undo, nothing is changed" : "check, nothing is changed";
        case Request::dry_run:
            return undo ? "dry run, undo, nothing is changed" : "dry run, nothing is changed";
        default:
            if (undo) {
                return "undo";
            }
            return command.if_needed ? "run, only where needed" : "run";
    }
}

// Help and the version touch nothing and write no record. A run, a check
// and a dry run open the log (when asked for) before anything is listed.
int run_request(Platform& platform, const CommandLine& command,
                const std::vector<std::string>& args, std::optional<RunLog>& log) {
    switch (command.request) {
        case Request::help:
            print_stdout(platform, help_text());
            return exit_success;
        case Request::version:
            print_stdout(platform, version_text(source_commit()));
            return exit_success;
        case Request::check:
        case Request::dry_run:
        case Request::run:
            break;
    }
    if (command.log_path) {
        log.emplace(platform, *command.log_path, args, record_title(command));
    }
    RunLog* record = log ? &*log : nullptr;
    bool done = true;
    if (command.request == Request::dry_run) {
        run_dry(platform, record, command.wait_seconds, command.aim);
    } else if (command.request == Request::check) {
        done = run_check(platform, record, command.wait_seconds, command.aim);
    } else if (command.aim == Aim::dhcp_again) {
        done = undo_matches(platform, list_for_run(platform, command.wait_seconds, record), record);
    } else {
        done = run_scan(platform, record, {command.if_needed, command.wait_seconds});
    }
    return done ? exit_success : exit_not_done;
}

// stop_run(), and the reason in the record when the log is open.
int stop(Platform& platform, std::optional<RunLog>& log, std::string_view what,
         std::string_view detail = {}) noexcept {
    if (log) {
        log->stopped(what, detail);
    }
    return stop_run(platform, what, detail);
}

// The run: a refusal of the arguments, or run_request()'s status, or
// exit_stopped for whatever ends it early (a Failure, no memory, any other
// exception).
int run_stopping_on_errors(Platform& platform, const std::vector<std::string>& args,
                           std::optional<RunLog>& log) noexcept {
    try {
        const CommandLine command = read_command_line(args);
        if (!command.refusal.empty()) {
            platform.write_stderr(command.refusal);
            return exit_bad_arguments;
        }
        return run_request(platform, command, args, log);
    } catch (const Failure& failure) {
        return stop(platform, log, failure.what());
    } catch (const std::bad_alloc&) {
        return stop(platform, log, "out of memory");
    } catch (const std::exception& error) {
        return stop(platform, log, "unexpected error: ", error.what());
    } catch (...) {
        return stop(platform, log, "unexpected error");
    }
}

}  // namespace

int run_tool(Platform& platform, const std::vector<std::string>& args) noexcept {
    std::optional<RunLog> log;
    const int status = run_stopping_on_errors(platform, args, log);
    if (!log) {
        return status;
    }
    // The record ends with the status. One that cannot be written is said
    // on standard error. Before netsh ran, nothing has changed, and the run
    // stops as for a log that cannot be opened; once it ran, the status
    // still says what became of the change, and at least that something
    // went wrong.
    std::string lost;
    try {
        std::optional<std::string> error = log->finish(status);
        if (!error) {
            return status;
        }
        lost = std::move(*error);
    } catch (...) {
        // No memory for the record's end or the reason: the status tells.
    }
    const int stopped = stop_run(
        platform, lost.empty() ? std::string_view("the record could not be added: out of memory")
                               : std::string_view(lost));
    return log->netsh_ran() ? std::max(status, exit_not_done) : stopped;
}

// Even the diagnostic may find no memory; the status still tells, so
// nothing leaves this function.
int stop_run(Platform& platform, std::string_view what, std::string_view detail) noexcept {
    try {
        std::string line = "set-static-ip: ";
        line += what;
        line += detail;
        line += '\n';
        platform.write_stderr(line);
    } catch (...) {
        // Nowhere left to report it.
    }
    return exit_stopped;
}

}  // namespace ssip
