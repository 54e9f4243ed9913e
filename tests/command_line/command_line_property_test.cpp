// The command line that the tool builds, read back by the system's own
// parsers: CommandLineToArgvW for many generated argument lists, and for a
// sample of them a real process (the netsh recorder), whose C run-time start-up
// must hand wmain the same argv.
//
// The lists are generated here, with a fixed seed, and never pass through a
// shell. Fragments are chosen to hit the quoting rules: empty texts, spaces
// and tabs, quotes, runs of backslashes before quotes and at the end,
// non-ASCII (including characters outside the Basic Multilingual Plane) and
// very long texts.

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "netsh_command.hpp"
#include "text.hpp"

namespace ssip {
namespace {

constexpr std::uint32_t seed = 20240611;

std::wstring to_wide(std::string_view text) {
    const std::u16string wide = utf8_to_utf16(text);
    return std::wstring(wide.begin(), wide.end());
}

std::string to_utf8(const wchar_t* text) {
    return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text),
                                             std::char_traits<wchar_t>::length(text)))
        .value_or("<invalid UTF-16>");
}

// Pieces arguments are made of. Backslashes come in runs of their own, so
// they end up before quotes, before other text and at the very end.
const std::vector<std::string> fragments = {
    "a",  "Z",     "0",      "name=",  " ",      "  ", "\t", " \t ", "\"", "\"\"",
    "\\", "\\\\",  "\\\\\\", "\\\"",   "\\\\\"", "é",  "Ü",  "日本", "😀",  "\xe2\x80\x8b",
    "=",  "'",     ";",      "%PATH%", "^",      "&",  "|",  "<>",   "\n", "\r",
    "\v", "x y\\", "C:\\a b"};

std::string random_argument(std::mt19937& rng) {
    std::uniform_int_distribution<int> shape(0, 99);
    const int kind = shape(rng);
    std::size_t count = 0;
    if (kind < 10) {
        count = 0;  // empty
    } else if (kind < 97) {
        count = std::uniform_int_distribution<std::size_t>(1, 8)(rng);
    } else {
        count = std::uniform_int_distribution<std::size_t>(200, 2000)(rng);  // very long
    }
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    std::string argument;
    for (std::size_t i = 0; i < count; ++i) {
        argument += fragments[pick(rng)];
    }
    // A run of backslashes at the very end, often.
    if (shape(rng) < 30) {
        argument.append(std::uniform_int_distribution<std::size_t>(1, 5)(rng), '\\');
    }
    return argument;
}

std::vector<std::string> random_arguments(std::mt19937& rng) {
    const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
    const std::size_t count = kind < 5    ? 0
                              : kind < 95 ? std::uniform_int_distribution<std::size_t>(1, 9)(rng)
                                          : std::uniform_int_distribution<std::size_t>(10, 40)(rng);
    std::vector<std::string> arguments;
    for (std::size_t i = 0; i < count; ++i) {
        arguments.push_back(random_argument(rng));
    }
    return arguments;
}

std::vector<std::string> expected_argv(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {std::string(netsh_program)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

std::vector<std::string> command_line_to_argv(const std::wstring& command_line) {
    int count = 0;
    wchar_t** parsed = CommandLineToArgvW(command_line.c_str(), &count);
    std::vector<std::string> argv;
    if (parsed == nullptr) {
        return argv;
    }
    for (int i = 0; i < count; ++i) {
        argv.push_back(to_utf8(parsed[i]));
    }
    LocalFree(parsed);
    return argv;
}

TEST(CommandLineProperty, CommandLineToArgvWGivesBackEveryList) {
    constexpr int lists = 100000;
    std::mt19937 rng(seed);
    int failures = 0;
    for (int i = 0; i < lists && failures < 5; ++i) {
        const std::vector<std::string> arguments = random_arguments(rng);
        const std::string command_line = build_command_line(netsh_program, arguments);
        const std::vector<std::string> argv = command_line_to_argv(to_wide(command_line));
        const std::vector<std::string> expected = expected_argv(arguments);
        EXPECT_EQ(argv.size(), expected.size()) << "list " << i << ": " << command_line;
        EXPECT_EQ(argv, expected) << "list " << i << ": " << command_line;
        failures += argv != expected;
    }
}

// ---- Through a real process ---------------------------------------------------

std::wstring own_directory() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// The JSON string at `text[at]` (which is the opening quote), as UTF-8;
// `at` is left after the closing quote.
std::optional<std::string> parse_json_string(const std::string& text, std::size_t& at) {
    if (at >= text.size() || text[at] != '"') {
        return std::nullopt;
    }
    std::u16string units;  // \u escapes are UTF-16 units
    std::string out;
    const auto flush = [&]() {
        if (!units.empty()) {
            out += utf16_to_utf8(units).value_or("<invalid UTF-16>");
            units.clear();
        }
    };
    for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            ++at;
            flush();
            return out;
        }
        if (c != '\\') {
            flush();
            out += c;
            continue;
        }
        if (++at >= text.size()) {
            return std::nullopt;
        }
        const char e = text[at];
        if (e == 'u') {
            if (at + 4 >= text.size()) {
                return std::nullopt;
            }
            units += static_cast<char16_t>(std::stoul(text.substr(at + 1, 4), nullptr, 16));
            at += 4;
            continue;
        }
        flush();
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            default:
                out += e;  // \" \\ \/
        }
    }
    return std::nullopt;
}

// The value of `"key":` in a JSON line when it is a string.
std::optional<std::string> json_string_field(const std::string& line, const std::string& key) {
    std::size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    at += key.size() + 3;
    return parse_json_string(line, at);
}

// The value of `"key":` in a JSON line when it is an array of strings.
std::optional<std::vector<std::string>> json_array_field(const std::string& line,
                                                         const std::string& key) {
    std::size_t at = line.find("\"" + key + "\":[");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    at += key.size() + 4;
    std::vector<std::string> items;
    if (at < line.size() && line[at] == ']') {
        return items;
    }
    for (;;) {
        std::optional<std::string> item = parse_json_string(line, at);
        if (!item || at >= line.size()) {
            return std::nullopt;
        }
        items.push_back(std::move(*item));
        if (line[at] == ']') {
            return items;
        }
        if (line[at] != ',') {
            return std::nullopt;
        }
        ++at;
    }
}

std::string read_file(const std::wstring& path) {
    std::string text;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return text;
    }
    char buffer[64 * 1024];
    DWORD count = 0;
    while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count != 0) {
        text.append(buffer, count);
    }
    CloseHandle(file);
    return text;
}

// Starts the recorder with `command_line`, its standard streams on the null
// device, and waits for it.
void run_recorder(const std::wstring& recorder, std::wstring command_line) {
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.bInheritHandle = TRUE;
    const HANDLE nul =
        CreateFileW(L"\\\\.\\NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &attributes, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(nul, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    PROCESS_INFORMATION info{};
    const BOOL started =
        CreateProcessW(recorder.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &info);
    const DWORD error = started ? 0 : GetLastError();
    CloseHandle(nul);
    ASSERT_TRUE(started) << "CreateProcessW failed with " << error << " for a command line of "
                         << command_line.size() << " units";
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

TEST(CommandLineProperty, ARealProcessGetsBackASample) {
    constexpr int runs = 300;
    // A command line holds at most 32767 UTF-16 units, the zero included.
    constexpr std::size_t longest = 32000;

    const std::wstring recorder = own_directory() + L"netsh_recorder.exe";
    ASSERT_NE(GetFileAttributesW(recorder.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the recorder is built beside this test";
    const std::wstring log = own_directory() + L"command_line_property.jsonl";
    ASSERT_TRUE(SetEnvironmentVariableW(L"NETSH_RECORDER_LOG", log.c_str()));
    // Random arguments, not a command netsh could carry out, and this test
    // runs outside any namespace of its own: the recorder only records them.
    ASSERT_TRUE(SetEnvironmentVariableW(L"NETSH_RECORDER_MODE", L"noop"));

    std::mt19937 rng(seed + 1);
    int done = 0;
    int failures = 0;
    while (done < runs && failures < 5) {
        const std::vector<std::string> arguments = random_arguments(rng);
        const std::wstring command_line = to_wide(build_command_line(netsh_program, arguments));
        if (command_line.size() > longest) {
            continue;
        }
        ++done;
        DeleteFileW(log.c_str());
        run_recorder(recorder, command_line);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }

        std::istringstream lines(read_file(log));
        std::string start;
        std::getline(lines, start);
        const std::vector<std::string> expected = expected_argv(arguments);
        const std::string shown = to_utf8(command_line.c_str());
        EXPECT_EQ(json_string_field(start, "command_line"), shown) << start;
        const auto crt = json_array_field(start, "wmain_argv");
        const auto shell = json_array_field(start, "command_line_to_argv");
        EXPECT_EQ(crt, expected) << "run " << done << ": " << shown;
        EXPECT_EQ(shell, expected) << "run " << done << ": " << shown;
        failures += crt != expected || shell != expected;
    }
    DeleteFileW(log.c_str());
    EXPECT_EQ(done, runs);
}

}  // namespace
}  // namespace ssip
