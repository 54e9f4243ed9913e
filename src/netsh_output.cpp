/*
 * Keeps a bounded prefix of each child stream in BoundedCapture, counting the bytes that do not
 * fit. For a failed netsh it builds the diagnostic: exit_status_text() renders the status and
 * trim_blank_lines() cuts the blank edges. netsh_failure_report() passes each line through
 * one_line_text() and adds a count of the dropped bytes.
 */
#include "netsh_output.hpp"

#include "text.hpp"

namespace ssip {

void BoundedCapture::append(std::string_view bytes) {
    // kept_ never grows beyond output_keep_bytes, so room cannot wrap. With 65530 bytes kept and
    // 10 arriving, 6 are kept and 4 counted as dropped.
    const std::size_t room = output_keep_bytes - kept_.size();
    const std::size_t keep = bytes.size() < room ? bytes.size() : room;
    kept_.append(bytes.substr(0, keep));
    dropped_ += bytes.size() - keep;
}

std::string exit_status_text(std::uint32_t status) {
    std::string text = std::to_string(status);
    if (status >= 0x80000000u) {
        static constexpr char digits[] = "0123456789ABCDEF";
        text += " (0x";
        // Eight hex digits are always written, from the highest four bits down.
        for (int shift = 28; shift >= 0; shift -= 4) {
            text += digits[(status >> shift) & 0xF];
        }
        text += ')';
    }
    return text;
}

std::string_view trim_blank_lines(std::string_view text) {
    // Leading blank lines go whole; the first line with text keeps its
    // indentation.
    for (;;) {
        // The loop stops at a line with text or at a last line without a line feed; that last
        // line, even if blank, is cut by the trailing trim. "\n  \r\nerror\n\n" becomes "error".
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos ||
            text.substr(0, end).find_first_not_of(" \t\r") != std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    // Text that is all white space gives an empty view.
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

namespace {

std::string left_out_line(std::uint64_t out_dropped, std::uint64_t err_dropped) {
    std::string line = "(";
    if (out_dropped != 0) {
        line += std::to_string(out_dropped) + " bytes of standard output";
    }
    // " and " appears only when both counts are non-zero; (0, 12) gives "(12 bytes of standard
    // error left out)".
    if (out_dropped != 0 && err_dropped != 0) {
        line += " and ";
    }
    if (err_dropped != 0) {
        line += std::to_string(err_dropped) + " bytes of standard error";
    }
    line += " left out)\n";
    return line;
}

}  // namespace

std::string netsh_failure_report(std::string_view name, std::uint32_t status, std::string_view text,
                                 std::uint64_t out_dropped, std::uint64_t err_dropped) {
    std::string report = "set-static-ip: netsh failed for adapter \"";
    report += one_line_text(name);
    report += "\" with exit status ";
    report += exit_status_text(status);
    const std::string_view shown = trim_blank_lines(text);
    const bool dropped = out_dropped != 0 || err_dropped != 0;
    // Dropped bytes alone are enough for the colon form: even with nothing shown, the left-out
    // line follows.
    if (shown.empty() && !dropped) {
        report += " and wrote nothing\n";
        return report;
    }
    report += ":\n";
    // netsh's words may repeat the adapter's name, and a name can carry
    // terminal escapes or bidirectional controls: each line is shown as the
    // record shows it, with its own line end kept.
    std::string_view rest = shown;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // The carriage return is taken off before one_line_text() and written back after it, so a
        // CRLF line keeps its CRLF end. A last line without a line feed still gets one, so the
        // report ends with a line feed.
        const bool crlf = !line.empty() && line.back() == '\r';
        if (crlf) {
            line.remove_suffix(1);
        }
        report += one_line_text(line);
        report += crlf ? "\r\n" : "\n";
    }
    if (dropped) {
        report += left_out_line(out_dropped, err_dropped);
    }
    return report;
}

}  // namespace ssip
