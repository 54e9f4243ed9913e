// An independent reading of a Windows command line by the rules of the
// Microsoft C run-time (the ones CommandLineToArgvW follows), used to check
// that what the tool writes splits back into exactly its arguments.
//
//   - arguments are separated by spaces and tabs outside quotes;
//   - 2n backslashes then a quote: n backslashes, and the quote toggles
//     quoting; 2n+1 backslashes then a quote: n backslashes and a literal
//     quote; backslashes not before a quote are literal;
//   - the program name (first token) ends at the next space or tab outside
//     quotes and takes no backslash escapes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ssip::testing {

inline std::vector<std::string> parse_command_line(std::string_view line) {
    std::vector<std::string> args;
    std::size_t i = 0;
    std::string program;
    bool quoted = false;
    for (; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && (line[i] == ' ' || line[i] == '\t')) {
            break;
        } else {
            program += line[i];
        }
    }
    args.push_back(program);
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        if (i >= line.size()) {
            break;
        }
        std::string arg;
        quoted = false;
        while (i < line.size()) {
            const char c = line[i];
            if (!quoted && (c == ' ' || c == '\t')) {
                break;
            }
            if (c == '\\') {
                std::size_t n = 0;
                while (i < line.size() && line[i] == '\\') {
                    ++n, ++i;
                }
                if (i < line.size() && line[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(n, '\\');
                }
                continue;
            }
            if (c == '"') {
                quoted = !quoted;
            } else {
                arg += c;
            }
            ++i;
        }
        args.push_back(arg);
    }
    return args;
}

}  // namespace ssip::testing
