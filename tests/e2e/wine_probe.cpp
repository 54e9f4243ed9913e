// wine_probe: reports what the Win32 implementation it runs on answers, so the
// end-to-end tests can state their preconditions instead of assuming them.
//
//   wine_probe adapter-query
//       Calls GetAdaptersAddresses the way set-static-ip does first (AF_UNSPEC,
//       GAA_FLAG_INCLUDE_PREFIX, 15000 bytes) and prints
//       "answer=<code> size=<bytes the system asks for>".
//   wine_probe stdout-write
//       Writes one byte to standard output and prints, on standard error,
//       "handle=<none|present> type=<GetFileType> ok=<0|1> error=<code>".
//   wine_probe code-pages
//       Prints "console=<GetConsoleOutputCP> oem=<GetOEMCP>": the code pages
//       a console program's output is decoded from.
//   wine_probe launch-without-stdout <program> [argument]
//       Starts <program> (with the argument, if any) through CreateProcessW
//       with STARTF_USESTDHANDLES and a null standard-output handle, passing
//       on its own standard input and error; exits with the program's status.

#include <winsock2.h>

#include <windows.h>

#include <iphlpapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

int adapter_query() {
    ULONG size = 15000;
    std::vector<unsigned char> buffer(size);
    const ULONG answer =
        GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_INCLUDE_PREFIX, nullptr,
                             reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    std::printf("answer=%lu size=%lu\n", answer, size);
    return 0;
}

int stdout_write() {
    const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    SetLastError(0);
    const BOOL ok = handle == nullptr ? FALSE : WriteFile(handle, "x", 1, &written, nullptr);
    const DWORD error = ok ? 0 : GetLastError();
    std::fprintf(stderr, "handle=%s type=%lu ok=%d error=%lu\n",
                 handle == nullptr ? "none" : "present",
                 handle == nullptr ? 0ul : GetFileType(handle), ok ? 1 : 0, error);
    return 0;
}

int code_pages() {
    std::printf("console=%u oem=%u\n", GetConsoleOutputCP(), GetOEMCP());
    return 0;
}

HANDLE inheritable_copy(DWORD which) {
    HANDLE copy = nullptr;
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(),
                                              &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return copy;
}

int launch_without_stdout(const wchar_t* program, const wchar_t* argument) {
    std::wstring command_line = L"\"" + std::wstring(program) + L"\"";
    if (argument != nullptr) {
        command_line += L" ";
        command_line += argument;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable_copy(STD_INPUT_HANDLE);
    startup.hStdOutput = nullptr;
    startup.hStdError = inheritable_copy(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info)) {
        std::fprintf(stderr, "wine_probe: CreateProcessW failed: %lu\n", GetLastError());
        return 120;
    }
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD status = 121;
    GetExitCodeProcess(info.hProcess, &status);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return static_cast<int>(status);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wcscmp(argv[1], L"adapter-query") == 0) {
        return adapter_query();
    }
    if (argc == 2 && std::wcscmp(argv[1], L"stdout-write") == 0) {
        return stdout_write();
    }
    if (argc == 2 && std::wcscmp(argv[1], L"code-pages") == 0) {
        return code_pages();
    }
    if ((argc == 3 || argc == 4) && std::wcscmp(argv[1], L"launch-without-stdout") == 0) {
        return launch_without_stdout(argv[2], argc == 4 ? argv[3] : nullptr);
    }
    std::fprintf(stderr,
                 "usage: wine_probe adapter-query | stdout-write | code-pages |\n"
                 "       launch-without-stdout <program> [argument]\n");
    return 2;
}
