// The system's random number generator, BCryptGenRandom, loaded at run time
// from the system directory. It is not imported: the functions that used to
// serve (advapi32's RtlGenRandom, CryptGenRandom) are forwarded to DLLs that
// are not KnownDLLs, which the loader would look for beside the exe before
// wmain() runs.
#pragma once

#include <cstddef>

#include "win32/system_dlls.hpp"
#include "win32/system_headers.hpp"

namespace ssip::win32 {

// The DLL and the function looked up in it: the system's, unless a test
// names others.
struct RandomSourceNames {
    const wchar_t* dll = L"bcrypt.dll";
    const char* gen_random = "BCryptGenRandom";
};

class RandomSource {
  public:
    // Loads the generator. Throws Failure (a launch failure) naming the DLL
    // or the function missing, with the system's description.
    explicit RandomSource(const RandomSourceNames& names = {});

    // Fills `bytes` with `size` random bytes. Throws Failure (a launch
    // failure) when the generator fails.
    void fill(unsigned char* bytes, std::size_t size) const;

  private:
    SystemDll dll_;
    decltype(&::BCryptGenRandom) gen_random_ = nullptr;
};

}  // namespace ssip::win32
