// Where the DLLs of the tool's process come from: the system directory, and
// nowhere else. The directory of the exe is searched first for any DLL that
// is not a KnownDLL, so a DLL dropped beside the tool would otherwise run
// with its rights.
#pragma once

#include "win32/system_headers.hpp"

namespace ssip::win32 {

// Makes the system directory the only place searched for any DLL loaded from
// now on, by the tool or by the system on its behalf. The first thing wmain()
// does. Should the system refuse, the run ends here: a diagnostic on
// standard error and exit status 101. (`search` is for the tests, which
// pass flags the system refuses.)
void load_dlls_from_system_directory_only(DWORD search = LOAD_LIBRARY_SEARCH_SYSTEM32);

// A DLL loaded from the system directory (with its own dependencies from
// there too), freed by its one owner.
class SystemDll {
  public:
    SystemDll() = default;
    SystemDll(SystemDll&& other) noexcept;
    SystemDll& operator=(SystemDll&& other) noexcept;
    SystemDll(const SystemDll&) = delete;
    SystemDll& operator=(const SystemDll&) = delete;
    ~SystemDll();

    // Loads `name` from the system directory. Empty when it cannot be
    // loaded; GetLastError() then tells why.
    static SystemDll load(const wchar_t* name);

    HMODULE get() const { return module_; }

    // The DLL's function `name` as the pointer type `Function`; nullptr
    // when it has none, GetLastError() then telling why.
    template <typename Function>
    Function function(const char* name) const {
        // FARPROC stands for any function: through void* to the one it is.
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    explicit operator bool() const { return module_ != nullptr; }

  private:
    explicit SystemDll(HMODULE module) : module_(module) {}
    HMODULE module_ = nullptr;
};

}  // namespace ssip::win32
