// The handles a child may inherit, and none other: a process attribute list
// with PROC_THREAD_ATTRIBUTE_HANDLE_LIST. Without it a child started with
// inheritance on receives every inheritable handle of the tool, among them
// whatever handles the tool's own caller passed down to it.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "win32/system_headers.hpp"

namespace ssip::win32 {

class InheritedHandles {
  public:
    // The list of exactly `handles` (each inheritable, none twice). Throws
    // Failure (a launch failure) when the system cannot make it.
    explicit InheritedHandles(std::vector<HANDLE> handles);
    // The list points into handles_: it stays where it is.
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    ~InheritedHandles();

    // For STARTUPINFOEXW::lpAttributeList, with EXTENDED_STARTUPINFO_PRESENT.
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

  private:
    std::vector<HANDLE> handles_;
    std::unique_ptr<std::byte[]> memory_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;  // set once initialised
};

}  // namespace ssip::win32
