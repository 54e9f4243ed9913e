/*
 * Builds a process attribute list whose one attribute names the handles a child may inherit; the
 * list lives in memory_, refers to handles_, and is deleted by the destructor.
 */
#include "win32/inherited_handles.hpp"

#include <utility>

#include "win32/error.hpp"

namespace ssip::win32 {

InheritedHandles::InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    // The first call only tells the size, answering ERROR_INSUFFICIENT_BUFFER.
    SIZE_T size = 0;
    // With no list, the call writes only the size it needs; a zero size means it failed for
    // another reason.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (size == 0) {
        fail_launch(GetLastError());
    }
    memory_ = std::make_unique<std::byte[]>(size);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memory_.get());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
        fail_launch(GetLastError());
    }
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
        // A constructor that throws gets no destructor call: deleted here.
        const DWORD error = GetLastError();
        DeleteProcThreadAttributeList(list);
        fail_launch(error);
    }
    // Set only after every step succeeded, so the destructor deletes only a list that was fully
    // built.
    list_ = list;
}

InheritedHandles::~InheritedHandles() {
    if (list_ != nullptr) {
        DeleteProcThreadAttributeList(list_);
    }
}

}  // namespace ssip::win32
