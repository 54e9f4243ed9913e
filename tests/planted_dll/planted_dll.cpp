// planted_dll: a stand-in for a DLL that someone drops beside the tool.
//
// Copied into the tool's directory as iphlpapi.dll or dnsapi.dll, it exports
// the functions a program (or Wine's own IP Helper) takes from those DLLs, so
// that a loader that searches the application's directory would take it.
// When it is loaded it says so: it appends one line,
//
//   planted <module path>
//
// to the file named by PLANTED_DLL_LOG (nothing when that is unset). Its
// functions answer ERROR_NOT_SUPPORTED and do nothing else.

#include <windows.h>

#include <string>

namespace {

constexpr ULONG not_supported = ERROR_NOT_SUPPORTED;

void announce(HMODULE self) {
    wchar_t log[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"PLANTED_DLL_LOG", log, MAX_PATH) == 0) {
        return;
    }
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    std::string line = "planted ";
    for (DWORD i = 0; i < length; ++i) {
        line += path[i] < 0x80 ? static_cast<char>(path[i]) : '?';
    }
    line += '\n';
    const HANDLE file =
        CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        announce(self);
    }
    return TRUE;
}

// iphlpapi.dll, as the tool and wine_probe import it.
__declspec(dllexport) ULONG WINAPI GetAdaptersAddresses(ULONG, ULONG, void*, void*, ULONG*) {
    return not_supported;
}
__declspec(dllexport) DWORD WINAPI ConvertInterfaceLuidToIndex(const void*, ULONG*) {
    return not_supported;
}

// dnsapi.dll, as Wine's IP Helper imports it.
__declspec(dllexport) LONG WINAPI DnsQueryConfig(int, DWORD, const wchar_t*, void*, void*, DWORD*) {
    return static_cast<LONG>(not_supported);
}

}  // extern "C"
