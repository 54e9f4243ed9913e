// std::terminate's handler in the exe: the process ends at once.
//
// libstdc++'s own handler prints the type of an uncaught exception first,
// and takes the whole C++ demangler (some 45 KB, a sixth of the exe) into
// the program for that. Nothing should reach std::terminate here: run_tool()
// catches whatever a run throws. Should something all the same, abort()
// ends the process as libstdc++'s handler does after its message. Defining
// the handler here keeps the linker from taking libstdc++'s.

#include <cstdlib>
#include <exception>

// The name libstdc++'s std::terminate calls by default.
void __gnu_cxx::__verbose_terminate_handler() {
    std::abort();
}
