// The system's random number generator, RtlGenRandom (advapi32's
// SystemFunction036), looked up at run time. It is not imported: Windows
// forwards it to cryptbase.dll, which is not a KnownDLL, so a static import
// would have the loader look for that DLL beside the exe before wmain()
// limits the DLL search to the system directory. Looked up once the search
// is limited, the forwarder resolves there alone. (BCryptGenRandom served
// before; under Wine, loading bcrypt.dll starts GnuTLS, which costs a run
// more than anything else it does beside netsh.)
#pragma once

#include <cstddef>

#include "win32/system_dlls.hpp"
#include "win32/system_headers.hpp"

namespace ssip::win32 {

// The DLL and the function looked up in it: the system's, unless a test
// names others. The function is RtlGenRandom's kind: it fills the buffer
// and answers TRUE, or FALSE when it cannot.
struct RandomSourceNames {
    const wchar_t* dll = L"advapi32.dll";
    const char* gen_random = "SystemFunction036";
};

class RandomSource {
  public:
    // Looks the generator up. Throws Failure (a launch failure) naming the
    // DLL or the function missing, with the system's description. Only
    // after load_dlls_from_system_directory_only().
    explicit RandomSource(const RandomSourceNames& names = {});

    // Fills `bytes` with `size` random bytes. Throws Failure (a launch
    // failure) when the generator fails.
    void fill(unsigned char* bytes, std::size_t size) const;

    // RtlGenRandom's signature.
    using GenRandom = BOOLEAN(WINAPI*)(PVOID buffer, ULONG length);

  private:
    SystemDll dll_;
    GenRandom gen_random_ = nullptr;
};

}  // namespace ssip::win32
