#include "win32/child_process.hpp"

#include "win32/capture_pipe.hpp"
#include "win32/error.hpp"
#include "win32/inherited_handles.hpp"
#include "win32/random_source.hpp"
#include "win32/wide_text.hpp"

namespace ssip::win32 {

namespace {

// The child's standard input: the null device, so it reads end-of-file at
// once instead of the tool's own input.
UniqueHandle open_null_input() {
    SECURITY_ATTRIBUTES attributes = inheritable_attributes();
    UniqueHandle input(CreateFileW(L"\\\\.\\NUL", GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   &attributes, OPEN_EXISTING, 0, nullptr));
    if (!input) {
        fail_launch(GetLastError());
    }
    return input;
}

struct CapturePipes {
    CapturePipe out;
    CapturePipe err;
};

// The generator is loaded for the pipes' names and freed once they exist.
CapturePipes make_capture_pipes() {
    const RandomSource random;
    const auto next_name = [&random] { return random_pipe_name(random); };
    CapturePipe out = make_capture_pipe(next_name);
    return {std::move(out), make_capture_pipe(next_name)};
}

}  // namespace

ChildResult run_captured(const std::string& application, const std::string& command_line,
                         const std::string& working_directory) {
    const std::wstring application_w = widen(application);
    std::wstring command_line_w = widen(command_line);  // writable and zero-terminated
    const std::wstring working_directory_w = widen(working_directory);

    UniqueHandle input = open_null_input();
    auto [out, err] = make_capture_pipes();

    // Inheritance is on for these three handles only: nothing else the tool
    // holds, nor anything its own caller gave it, reaches netsh.
    const InheritedHandles inherited({input.get(), out.child.get(), err.child.get()});
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = out.child.get();
    startup.StartupInfo.hStdError = err.child.get();
    startup.lpAttributeList = inherited.get();
    PROCESS_INFORMATION info{};
    const BOOL started =
        CreateProcessW(application_w.c_str(), command_line_w.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                       working_directory_w.c_str(), &startup.StartupInfo, &info);
    const DWORD start_error = GetLastError();  // before anything else can change it
    // The child has its own copies now (or never will): ours must go, or
    // the pipes would never report their end.
    input.reset();
    out.child.reset();
    err.child.reset();
    if (!started) {
        fail_launch(start_error);
    }
    const UniqueHandle process(info.hProcess);
    const UniqueHandle thread(info.hThread);

    ChildResult result;
    drain(std::move(out.ours), std::move(err.ours), result.out, result.err);

    if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) {
        fail_launch(GetLastError());
    }
    DWORD exit_code = 0;
    if (!GetExitCodeProcess(process.get(), &exit_code)) {
        fail_launch(GetLastError());
    }
    result.exit_status = exit_code;
    return result;
}

}  // namespace ssip::win32
