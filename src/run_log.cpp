#include "run_log.hpp"

#include <string>
#include <utility>

#include "adapter_state.hpp"
#include "change_confirmation.hpp"
#include "failure.hpp"
#include "log_path.hpp"
#include "netsh_output.hpp"
#include "settings.hpp"
#include "text.hpp"
#include "usage.hpp"

namespace ssip {

namespace {

// The log at `path` opened, or held by another process; throws Failure for
// anything else.
LogOpening opened_log(Platform& platform, const std::string& path) {
    constexpr std::string_view not_a_path = "\" is not a path to a file: ";
    // The path in a diagnostic, which goes to a console: ASCII only.
    if (const std::string_view problem = log_path_problem(path, PathForm::given);
        !problem.empty()) {
        throw Failure(joined({"the log \"", ascii_text(path), not_a_path, problem}));
    }
    LogOpening opening = platform.open_log(path);
    std::string_view before = "cannot open the log \"";
    std::string_view after = "\": ";
    switch (opening.kind) {
        case LogOpening::Kind::opened:
        case LogOpening::Kind::held:
            return opening;
        case LogOpening::Kind::not_a_path:
            before = "the log \"";
            after = not_a_path;
            break;
        case LogOpening::Kind::redirected:
            before = "the log \"";
            after =
                "\" leads through a link or junction, which the tool does not write "
                "through, to ";
            opening.description = joined({"\"", ascii_text(opening.description), "\""});
            break;
        case LogOpening::Kind::reparse_point:
            before = "the log \"";
            after =
                "\" is a symbolic link, junction or other reparse point, which the tool does "
                "not write through";
            break;
        case LogOpening::Kind::not_a_file:
            before = "the log \"";
            after = "\" is not a regular file but ";
            break;
        case LogOpening::Kind::failed:
            break;
    }
    throw Failure(joined({before, ascii_text(path), after, opening.description}));
}

}  // namespace

std::string iso_time(const UtcTime& time) {
    // Each field's value and where its last digit goes. (Not snprintf:
    // MinGW-w64's own printf would come with it.)
    std::string text = "0000-00-00T00:00:00Z";
    const std::pair<int, std::size_t> fields[] = {{time.year, 3},    {time.month, 6},
                                                  {time.day, 9},     {time.hour, 12},
                                                  {time.minute, 15}, {time.second, 18}};
    for (auto [value, at] : fields) {
        for (; value > 0; value /= 10) {
            text[at--] = static_cast<char>('0' + value % 10);
        }
    }
    return text;
}

std::string run_mark(std::uint32_t process_id, const UtcTime& start) {
    const int ms = start.millisecond;
    const char digits[] = {static_cast<char>('0' + ms / 100 % 10),
                           static_cast<char>('0' + ms / 10 % 10), static_cast<char>('0' + ms % 10),
                           '\0'};
    return joined({decimal(process_id), "-", digits});
}

std::string own_record_path(const std::string& log, const UtcTime& start, std::string_view mark) {
    std::string stamp = iso_time(start);
    std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
    return joined({log, ".", stamp, "-", mark, ".log"});
}

RunLog::RunLog(Platform& platform, const std::string& path, const std::vector<std::string>& args,
               std::string_view what)
    : path_(path) {
    const UtcTime start = platform.utc_time();
    const std::string mark = run_mark(platform.process_id(), start);
    prefix_ =
        joined({iso_time(start), " ", one_line_text(platform.computer_name()), " ", mark, " "});
    LogOpening opening = opened_log(platform, path);
    LogOpening own;
    if (opening.kind == LogOpening::Kind::held) {
        // Whoever holds the log does not stop the run: its record goes to a
        // file of its own beside the log, made new with the permissions of a
        // new log, so that no one else can hold that one.
        path_ = own_record_path(path, start, mark);
        own = platform.open_log(path_);
        if (own.kind != LogOpening::Kind::opened) {
            throw Failure(joined({"cannot open the log \"", ascii_text(path),
                                  "\": ", opening.description, "; nor this run's own record \"",
                                  ascii_text(path_), "\": ", own.description}));
        }
        file_ = std::move(own.file);
        platform.write_stderr(joined(
            {"set-static-ip: the log \"", ascii_text(path), "\" is held by another process: ",
             opening.description, "; this run's record goes to \"", ascii_text(path_), "\"\n"}));
    } else {
        file_ = std::move(opening.file);
    }
    add_line({version_name(source_commit()), ": ", what});
    add_line({"built in: ", built_in_values()});
    std::string arguments = "arguments:";
    for (const std::string& arg : args) {
        arguments += joined({" \"", one_line_text(arg), "\""});
    }
    add_line({arguments});
    if (opening.kind == LogOpening::Kind::held) {
        add_line({"log held: \"", one_line_text(path), "\" is held by another process (",
                  one_line_text(opening.description), "); this run's record is here"});
    }
    note_permissions(platform, path, opening.permissions);
    // The start goes out now: a run that is killed or hangs leaves it.
    if (const std::optional<std::string> error = file_->append(record_)) {
        throw Failure(lost_record(*error));
    }
    record_.clear();
}

void RunLog::note_permissions(Platform& platform, const std::string& log,
                              const LogPermissions& permissions) {
    const std::string others = one_line_text(permissions.others);
    if (permissions.problem.empty()) {
        if (!others.empty()) {
            add_line({"log permissions protected: they let in ", others,
                      "; now SYSTEM, the Administrators and the tool's user alone"});
        }
        return;
    }
    const std::string why = joined({others.empty() ? "" : "they let in ", others,
                                    others.empty() ? "" : "; ", permissions.problem});
    add_line({"log permissions not protected: ", one_line_text(why)});
    platform.write_stderr(joined({"set-static-ip: the permissions of the log \"", ascii_text(log),
                                  "\" are not protected: ", ascii_text(why), "\n"}));
}

std::string RunLog::lost_record(std::string_view why) const {
    return joined({"the record could not be added to \"", ascii_text(path_), "\": ", why});
}

void RunLog::add_line(std::initializer_list<std::string_view> parts) {
    record_ += prefix_;
    for (const std::string_view part : parts) {
        record_ += part;
    }
    record_ += '\n';
}

void RunLog::listed(const std::vector<AdapterEntry>& adapters, bool waited,
                    unsigned waited_seconds) {
    const std::string waited_text = decimal(waited_seconds);
    bool matched = false;
    for (const AdapterEntry& adapter : adapters) {
        if (is_target(adapter)) {
            matched = true;
            add_line({"match \"", one_line_text(adapter.name), "\" has ", ipv4_text(adapter)});
        }
    }
    if (!matched) {
        add_line({"no adapter matches (", decimal(adapters.size()), " listed)",
                  waited ? " after waiting " : "", waited ? waited_text : "", waited ? " s" : ""});
    } else if (waited) {
        add_line({"waited ", waited_text, " s for a matching adapter"});
    }
}

void RunLog::netsh_starting(std::string_view name, const AdapterEntry& listed) {
    const std::size_t before = record_.size();
    add_line({"starting netsh for \"", one_line_text(name), "\", which stores ",
              one_line_text(stored_text(listed))});
    // What the record holds so far goes out before netsh starts: a run
    // that is killed or hangs while netsh runs leaves how far it got.
    if (const std::optional<std::string> error = file_->append(record_)) {
        // netsh does not start: the record must not say it did.
        record_.resize(before);
        throw Failure(lost_record(*error));
    }
    record_.clear();
}

void RunLog::already_as_asked(std::string_view name) {
    add_line({"already as asked \"", one_line_text(name), "\": netsh not run"});
}

void RunLog::verdict(std::string_view name, const Verdict& verdict) {
    netsh_ran_ = true;
    const std::string shown = one_line_text(name);
    const std::string why = one_line_text(verdict_text(verdict));
    switch (verdict.kind) {
        case Verdict::Kind::confirmed:
        case Verdict::Kind::not_connected:
            add_line({"confirmed \"", shown, "\": ", why});
            break;
        case Verdict::Kind::detection_running:
            add_line({"confirmed \"", shown, "\": ", why,
                      "; duplicate address detection was still running"});
            break;
        case Verdict::Kind::not_confirmed:
        case Verdict::Kind::gone:
            add_line({"not confirmed \"", shown, "\": ", why});
            break;
    }
}

void RunLog::checked(std::string_view name, bool as_asked, std::string_view why) {
    add_line(
        {as_asked ? "as asked \"" : "differs \"", one_line_text(name), "\": ", one_line_text(why)});
}

void RunLog::no_longer_listed(std::string_view name) {
    add_line(
        {"left alone \"", one_line_text(name), "\": no longer listed with ", settings::target_mac});
}

void RunLog::undo_judged(std::string_view name, bool set_by_this_tool, std::string_view holds) {
    add_line({set_by_this_tool ? "set by this tool \"" : "not set by this tool \"",
              one_line_text(name), "\": ", one_line_text(holds)});
}

void RunLog::undone(std::string_view name, bool back_on_dhcp, std::string_view why) {
    netsh_ran_ = true;
    add_line({back_on_dhcp ? "back on DHCP \"" : "not back on DHCP \"", one_line_text(name),
              "\": ", one_line_text(why)});
}

void RunLog::netsh_refused(std::string_view name, std::uint32_t status, std::string_view words) {
    netsh_ran_ = true;
    add_line({"netsh refused the change for \"", one_line_text(name), "\" with exit status ",
              exit_status_text(status)});
    std::string_view rest = trim_blank_lines(words);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            add_line({"netsh: ", one_line_text(line)});
        }
    }
}

void RunLog::stopped(std::string_view what, std::string_view detail) noexcept {
    try {
        add_line({"stopped: ", one_line_text(what), one_line_text(detail)});
    } catch (...) {
        // No memory for it: the record still ends with the status.
    }
}

std::optional<std::string> RunLog::finish(int status) {
    add_line({"exit status ", decimal(static_cast<std::uint64_t>(status))});
    if (const std::optional<std::string> error = file_->append(record_)) {
        return lost_record(*error);
    }
    return std::nullopt;
}

}  // namespace ssip
