// The one error type of the tool. Anything that must end the run is thrown as
// a Failure; run_tool() catches it, prints the message on standard error and
// exits with status 101. Because the failure unwinds the stack, every handle
// and buffer on the way is released by its owner.
#pragma once

#include <stdexcept>
#include <string>

namespace ssip {

class Failure : public std::runtime_error {
  public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace ssip
