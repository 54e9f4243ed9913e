/*
 * Limits the process's DLL search to the system directory, exiting when the system refuses, and
 * gives each loaded module one owner that frees it. SystemDll moves take the handle by exchange
 * and leave the source null, so only the last holder calls FreeLibrary.
 */
#include "win32/system_dlls.hpp"

#include <string>
#include <utility>

#include "run_tool.hpp"
#include "win32/error.hpp"
#include "win32/std_streams.hpp"

namespace ssip::win32 {

void load_dlls_from_system_directory_only(DWORD search) {
    if (SetDefaultDllDirectories(search)) {
        return;
    }
    // Before run_tool(): nothing is held yet that an early exit could lose.
    const std::string line =
        "set-static-ip: cannot limit the DLL search to the system directory: " +
        describe_error(GetLastError()) + "\n";
    write_std_handle(STD_ERROR_HANDLE, line);
    // ExitProcess ends the run here, without unwinding or returning to the caller.
    ExitProcess(exit_stopped);
}

SystemDll::SystemDll(SystemDll&& other) noexcept : module_(std::exchange(other.module_, nullptr)) {}

SystemDll& SystemDll::operator=(SystemDll&& other) noexcept {
    // Without this check, self-assignment would free the module and then keep its dead handle.
    if (this != &other) {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
        module_ = std::exchange(other.module_, nullptr);
    }
    return *this;
}

SystemDll::~SystemDll() {
    if (module_ != nullptr) {
        FreeLibrary(module_);
    }
}

SystemDll SystemDll::load(const wchar_t* name) {
    return SystemDll(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

}  // namespace ssip::win32
