// --log FILE: the record a run appends to FILE, for whoever deploys the tool
// to many machines and wants to know afterwards what each run found and did.
//
// Every line of a record starts with the run's UTC start time, the
// computer's name and the run's own mark (its process id, '-', the start's
// millisecond), so that a collector can take lines one at a time, a fleet's
// logs sort by time, and the lines of runs that started in the same second
// stay apart after a sort:
//
//   2026-12-16T23:46:34Z PC-0815 4711-052 set-static-ip 1.0.0 (commit <hash>): run
//   2026-12-16T23:46:34Z PC-0815 4711-052 built in: adapter <mac>, address <a>, mask <m>
//   2026-12-16T23:46:34Z PC-0815 4711-052 arguments: "--log" "C:\Windows\Logs\ssip.log"
//   2026-12-16T23:46:34Z PC-0815 4711-052 match "Ethernet 2" has IPv4 10.1.2.3/24
//   2026-12-16T23:46:34Z PC-0815 4711-052 netsh refused the change for "Ethernet 2" with exit
//   status 1 2026-12-16T23:46:34Z PC-0815 4711-052 netsh: The requested operation requires
//   elevation ... 2026-12-16T23:46:34Z PC-0815 4711-052 exit status 1
//
// The first line names what was asked: "run", "run, only where needed"
// (--if-needed), "check, nothing is changed" or "dry run, nothing is
// changed". Each matching adapter has its line with the addresses the
// listing gave (before any change, ipv4_text()); when none matched,
// "no adapter matches (<n> listed)", with " after waiting <s> s" when
// --wait gave up, and "waited <s> s for a matching adapter" when one came
// while it waited. Then, for each match, what became of it:
//
//   already as asked "<name>": netsh not run         (--if-needed)
//   netsh refused the change for "<name>" ...         (and netsh's words)
//   confirmed "<name>": has IPv4 <address>/<prefix>
//   confirmed "<name>": has IPv4 ... (tentative); duplicate address detection was still running
//   confirmed "<name>": stored static <address> <mask>; takes effect once it is connected
//   not confirmed "<name>": stores DHCP                (no link: its stored configuration)
//   not confirmed "<name>": has IPv4 10.1.2.3/24, DHCP on
//   not confirmed "<name>": another device on the network already uses <address>
//   not confirmed "<name>": it is no longer listed
//   as asked "<name>": has ...  /  differs "<name>": has ...   (--check)
//   left alone "<name>": no longer listed with <mac>          (gone before its netsh)
//
// With --undo the first line says "undo" ("check, undo, nothing is changed",
// "dry run, undo, nothing is changed"), and each match has one of
//
//   set by this tool "<name>": has <ipv4_text()>; stores <stored_text()>
//   not set by this tool "<name>": has ...; stores ...        (left alone)
//   back on DHCP "<name>": has ...; stores DHCP               (after its netsh)
//   not back on DHCP "<name>": has ...; stores ...
//
// A run that stopped says why ("stopped: <reason>") before its status.
// Texts from outside (arguments, names, netsh's words) are shown with
// control and format characters (U+202E and the like) as <U+XXXX>.
//
// The first three lines (what was asked, the built-in values, the
// arguments) are appended with one write as soon as the log is open, so that
// a run that is killed or hangs leaves its start; the rest is built in
// memory and appended with one write when the run ends. Runs at the same
// time never mix parts of lines; their two parts may come between another
// run's, and the mark tells them apart.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.hpp"

namespace ssip {

struct Verdict;

// "2026-12-16T23:46:34Z".
std::string iso_time(const UtcTime& time);

// "4711-052": what tells a run apart from others of the same second on the
// same computer, its process id and the millisecond it started in.
std::string run_mark(std::uint32_t process_id, const UtcTime& start);

class RunLog {
  public:
    // Opens the log at `path` before anything is listed and appends the
    // record's first lines. Throws Failure when the time stamp cannot be
    // made, the log cannot be opened (a path that is no path to a file,
    // log_path_problem(), is refused before anything is opened; a link or
    // junction along the path, a reparse point and anything but a regular
    // file once opened) or its first lines cannot be appended: then nothing
    // has been done.
    // `what` is what was asked, as the first line names it ("run", ...).
    RunLog(Platform& platform, const std::string& path, const std::vector<std::string>& args,
           std::string_view what);

    // The adapters as listed, before anything is changed, and the wait:
    // whether it had to list again, and for how long.
    void listed(const std::vector<AdapterEntry>& adapters, bool waited, unsigned waited_seconds);
    // --if-needed left `name` alone.
    void already_as_asked(std::string_view name);
    // netsh refused the change for `name` with `status`, saying `words`.
    void netsh_refused(std::string_view name, std::uint32_t status, std::string_view words);
    // What the adapter showed after netsh exited 0.
    void verdict(std::string_view name, const Verdict& verdict);
    // --check's answer for `name`: as a run leaves it or not, and why.
    void checked(std::string_view name, bool as_asked, std::string_view why);
    // The match `name` was gone, or without the hardware address, just
    // before its netsh.
    void no_longer_listed(std::string_view name);
    // --undo (and --check --undo): whether `name` holds what a run leaves,
    // and what it `holds` (held_text()).
    void undo_judged(std::string_view name, bool set_by_this_tool, std::string_view holds);
    // What the adapter showed after netsh's undo exited 0.
    void undone(std::string_view name, bool back_on_dhcp, std::string_view why);
    // Why the run stopped early. Never throws: it is called on the way out.
    void stopped(std::string_view what, std::string_view detail) noexcept;

    // Ends the record with the exit status and appends the rest of it.
    // nullopt when that was written; otherwise what says the record was
    // lost ("the record could not be added to \"<path>\": <why>").
    std::optional<std::string> finish(int status);

    // Whether netsh has run for some adapter (what it did is in the record):
    // from then on the network may have changed.
    bool netsh_ran() const { return netsh_ran_; }

  private:
    // The parts on one line of the record, after the time, the computer and
    // the mark.
    void add_line(std::initializer_list<std::string_view> parts);
    // "the record could not be added to ...", for `why`.
    std::string lost_record(std::string_view why) const;

    std::string path_;
    std::unique_ptr<LogFile> file_;
    std::string prefix_;  // "<time> <computer> <mark> "
    std::string record_;
    bool netsh_ran_ = false;
};

}  // namespace ssip
