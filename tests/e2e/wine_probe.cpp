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

#include <winsock2.h>

#include <windows.h>

#include <iphlpapi.h>

#include <cstdio>
#include <cwchar>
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wcscmp(argv[1], L"adapter-query") == 0) {
        return adapter_query();
    }
    if (argc == 2 && std::wcscmp(argv[1], L"stdout-write") == 0) {
        return stdout_write();
    }
    std::fprintf(stderr, "usage: wine_probe adapter-query | stdout-write\n");
    return 2;
}
