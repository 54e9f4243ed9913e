#include "log_path.hpp"

#include <cstddef>
#include <utility>

#include "text.hpp"

namespace ssip {

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The first part of `path` and what follows its separator.
std::pair<std::string_view, std::string_view> split_first(std::string_view path) {
    std::size_t end = 0;
    while (end < path.size() && !is_separator(path[end])) {
        ++end;
    }
    // With no separator, end equals the size and the rest is empty rather than out of range. "srv"
    // splits into "srv" and "", and "srv\share\x" into "srv" and "share\x".
    return {path.substr(0, end), path.substr(end == path.size() ? end : end + 1)};
}

// What Windows takes for a device in any folder: the last part up to its
// first '.' or ':', less the spaces before that, as one of the names it
// keeps for devices (with COM and LPT, a digit or a superscript one to three).
bool is_device_name(std::string_view last) {
    std::size_t end = 0;
    while (end < last.size() && last[end] != '.' && last[end] != ':') {
        ++end;
    }
    // For "com1 .txt" the base is "com1 " up to the dot, then "com1" once the spaces go, so it
    // counts as a device.
    std::string_view base = last.substr(0, end);
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    for (const std::string_view device : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
        if (equal_in_any_case(base, device)) {
            return true;
        }
    }
    if (base.size() < 4 || !(equal_in_any_case(base.substr(0, 3), "com") ||
                             equal_in_any_case(base.substr(0, 3), "lpt"))) {
        return false;
    }
    // After "com" or "lpt" the rest must be exactly one ASCII digit or one of the three
    // superscript literals, so "COM10" and "LPTX" are not devices.
    const std::string_view number = base.substr(3);
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\u00B9" ||
           number == "\u00B2" || number == "\u00B3";
}

}  // namespace

std::string_view log_path_problem(std::string_view path, PathForm form) {
    constexpr std::string_view not_absolute =
        "the system made it a path neither on a drive (C:\\...) nor on a share "
        "(\\\\server\\share\\...)";
    std::string_view folders_and_file;
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        const auto [server, after_server] = split_first(path.substr(2));
        if (server == "." || server == "?") {
            return "the \\\\.\\ and \\\\?\\ forms lead to devices and the system's other objects";
        }
        const auto [share, after_share] = split_first(after_server);
        // "\\srv\share" and "\\srv\share\" both leave the part after the share empty, so a share
        // path needs at least a file name after its share.
        if (server.empty() || share.empty() || after_share.empty()) {
            return "a path on a share is \\\\server\\share\\ and the file's folders and name";
        }
        if (equal_in_any_case(share, "pipe") || equal_in_any_case(share, "mailslot")) {
            return "\\\\server\\pipe\\ and \\\\server\\mailslot\\ lead to pipes and mailslots";
        }
        folders_and_file = after_share;
    } else if (path.size() >= 4 && is_separator(path[0]) && path[1] == '?' && path[2] == '?' &&
               is_separator(path[3])) {
        return "the \\??\\ form leads to devices and the system's other objects";
    } else if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') {
        // "C:x.log" passes as given; once made absolute, a separator must follow the colon.
        if (form == PathForm::full && !(path.size() >= 3 && is_separator(path[2]))) {
            return not_absolute;
        }
        folders_and_file = path.substr(2);
    } else {
        if (form == PathForm::full) {
            return not_absolute;
        }
        folders_and_file = path;
    }

    std::string_view last = folders_and_file;
    // With no separator at all, last stays the whole of folders_and_file.
    for (std::size_t at = last.size(); at > 0; --at) {
        if (is_separator(last[at - 1])) {
            last.remove_prefix(at);
            break;
        }
    }
    // Windows drops the dots and spaces at the end of a name: "x\.." and
    // "x\ ." are folders.
    std::string_view name = last;
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name.remove_suffix(1);
    }
    if (name.empty()) {
        return "it ends with a folder, not with a file's name";
    }
    // The device check gets last, not name, because is_device_name() cuts at the first '.' and
    // drops the spaces itself.
    if (is_device_name(last)) {
        return "its last part is a device's name (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to "
               "LPT9, CONIN$, CONOUT$), whatever follows it after a '.'";
    }
    return {};
}

}  // namespace ssip
