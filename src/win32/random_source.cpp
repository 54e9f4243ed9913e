/*
 * Binds the system's random generator from a DLL at run time and turns its failures into launch
 * failures. The constructor loads the DLL through SystemDll and looks the function up by name.
 * fill() then calls that pointer directly.
 */
#include "win32/random_source.hpp"

#include <string>

#include "failure.hpp"
#include "netsh_command.hpp"
#include "win32/error.hpp"
#include "win32/wide_text.hpp"

namespace ssip::win32 {

namespace {

[[noreturn]] void fail_random(const std::string& what) {
    throw Failure(std::string(launch_failure_prefix) + what);
}

}  // namespace

RandomSource::RandomSource(const RandomSourceNames& names) : dll_(SystemDll::load(names.dll)) {
    const std::string dll_name = narrow_lossy(names.dll);
    // GetLastError() is read at once, before building the message can change it.
    if (!dll_) {
        fail_random("cannot load " + dll_name +
                    " from the system directory: " + describe_error(GetLastError()));
    }
    gen_random_ = dll_.function<decltype(gen_random_)>(names.gen_random);
    if (gen_random_ == nullptr) {
        fail_random("\"" + std::string(names.gen_random) + "\" not found in " + dll_name + ": " +
                    describe_error(GetLastError()));
    }
}

void RandomSource::fill(unsigned char* bytes, std::size_t size) const {
    // It says no more than that it failed: no error code is defined for it.
    if (gen_random_(bytes, static_cast<ULONG>(size)) == FALSE) {
        fail_random("the system's random number generator failed");
    }
}

}  // namespace ssip::win32
