/*
 * Builds one log record per run and writes it to the log file in two appends. The constructor
 * stamps a prefix on every line: the UTC start time, the computer name, and a mark of the process
 * identifier and start millisecond. It opens the log, turning every way that can fail into a
 * Failure with an ASCII message, and appends the opening lines at once. The event methods then
 * only add lines to record_, and finish() appends them, with the exit status, in one write.
 * netsh_ran_ is set by verdict(), undone() and netsh_refused().
 */
#include "run_log.hpp"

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

// The path is checked before the platform is asked, so a path that log_path_problem() rejects
// gives the same words as a not_a_path answer from open_log().
std::unique_ptr<LogFile> opened_log(Platform& platform, const std::string& path) {
    constexpr std::string_view not_a_path = "\" is not a path to a file: ";
    // The path in a diagnostic, which goes to a console: ASCII only.
    if (const std::string_view problem = log_path_problem(path, PathForm::given);
        !problem.empty()) {
        throw Failure(joined({"the log \"", ascii_text(path), not_a_path, problem}));
    }
    LogOpening opening = platform.open_log(path);
    std::string_view before = "cannot open the log \"";
    std::string_view after = "\": ";
    // Each kind picks the words around the path. failed and held keep the defaults, "cannot open
    // the log" followed by the system's words.
    switch (opening.kind) {
        case LogOpening::Kind::opened:
            return std::move(opening.file);
        case LogOpening::Kind::not_a_path:
            before = "the log \"";
            after = not_a_path;
            break;
        case LogOpening::Kind::redirected:
            before = "the log \"";
            after =
                "\" leads through a link or junction, which the tool does not write "
                "through, to ";
            // The place a link leads to is quoted and reduced to ASCII, like the path itself.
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
            // The description completes the sentence, naming what is there instead.
            after = "\" is not a regular file but ";
            break;
        case LogOpening::Kind::failed:
            break;
    }
    throw Failure(joined({before, ascii_text(path), after, opening.description}));
}

}  // namespace

// Each field is written from its last digit leftwards over a zeroed template, so short values keep
// their leading zeros. Hour 9 and minute 5 become "09:05". A field of zero or below leaves only
// zeros.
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

// Two runs of one process identifier started in different milliseconds get different marks.
// Process 4321 starting at millisecond 7 gives "4321-007", always three millisecond digits.
std::string run_mark(std::uint32_t process_id, const UtcTime& start) {
    const int ms = start.millisecond;
    const char digits[] = {static_cast<char>('0' + ms / 100 % 10),
                           static_cast<char>('0' + ms / 10 % 10), static_cast<char>('0' + ms % 10),
                           '\0'};
    return joined({decimal(process_id), "-", digits});
}

RunLog::RunLog(Platform& platform, const std::string& path, const std::vector<std::string>& args,
               std::string_view what)
    : path_(path) {
    const UtcTime start = platform.utc_time();
    prefix_ = joined({iso_time(start), " ", one_line_text(platform.computer_name()), " ",
                      run_mark(platform.process_id(), start), " "});
    // The prefix is computed before the log is opened, but no line is built until the file is
    // open. An opening failure throws before anything is buffered.
    file_ = opened_log(platform, path);
    add_line({version_name(source_commit()), ": ", what});
    add_line({"built in: ", built_in_values()});
    std::string arguments = "arguments:";
    for (const std::string& arg : args) {
        arguments += joined({" \"", one_line_text(arg), "\""});
    }
    add_line({arguments});
    // The start goes out now: a run that is killed or hangs leaves it.
    if (const std::optional<std::string> error = file_->append(record_)) {
        throw Failure(lost_record(*error));
    }
    // Cleared so that finish() appends only the lines added after the start.
    record_.clear();
}

std::string RunLog::lost_record(std::string_view why) const {
    return joined({"the record could not be added to \"", ascii_text(path_), "\": ", why});
}

// Lines gather in record_ and reach the file only when finish() is called.
void RunLog::add_line(std::initializer_list<std::string_view> parts) {
    record_ += prefix_;
    for (const std::string_view part : parts) {
        record_ += part;
    }
    record_ += '\n';
}

void RunLog::listed(const std::vector<AdapterEntry>& adapters, bool waited,
                    unsigned waited_seconds) {
    // Built once, because it is used in both messages below.
    const std::string waited_text = decimal(waited_seconds);
    bool matched = false;
    for (const AdapterEntry& adapter : adapters) {
        if (is_target(adapter)) {
            matched = true;
            // One line for each adapter with the target hardware address, with its addresses.
            // Adapters that do not match are only counted.
            add_line({"match \"", one_line_text(adapter.name), "\" has ", ipv4_text(adapter)});
        }
    }
    if (!matched) {
        // With no match, the line gives how many adapters were listed, and the wait only when
        // there was one. For example: "no adapter matches (3 listed) after waiting 10 s".
        add_line({"no adapter matches (", decimal(adapters.size()), " listed)",
                  waited ? " after waiting " : "", waited ? waited_text : "", waited ? " s" : ""});
    } else if (waited) {
        add_line({"waited ", waited_text, " s for a matching adapter"});
    }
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
        // An adapter without link is logged as confirmed, with the reason text telling it apart.
        case Verdict::Kind::not_connected:
            add_line({"confirmed \"", shown, "\": ", why});
            break;
        case Verdict::Kind::detection_running:
            add_line({"confirmed \"", shown, "\": ", why,
                      "; duplicate address detection was still running"});
            break;
        case Verdict::Kind::not_confirmed:
        // An adapter that vanished after netsh is logged as not confirmed.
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
    // netsh's words are split into lines, each with its own prefix and "netsh: ". A trailing
    // carriage return is dropped and empty lines are skipped, so the record holds only lines with
    // text.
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

// noexcept, so it can be called while handling an error. If building the line throws, it is lost,
// and finish() still writes the status.
void RunLog::stopped(std::string_view what, std::string_view detail) noexcept {
    try {
        add_line({"stopped: ", one_line_text(what), one_line_text(detail)});
    } catch (...) {
        // No memory for it: the record still ends with the status.
    }
}

// An append failure is returned as text rather than thrown, leaving the caller to report it.
std::optional<std::string> RunLog::finish(int status) {
    add_line({"exit status ", decimal(static_cast<std::uint64_t>(status))});
    if (const std::optional<std::string> error = file_->append(record_)) {
        return lost_record(*error);
    }
    return std::nullopt;
}

}  // namespace ssip
