#include "win32/capture_pipe.hpp"

#include <string>

#include "win32/error.hpp"
#include "win32/owner_only_security.hpp"

namespace ssip::win32 {

namespace {

constexpr DWORD pipe_buffer_bytes = 64 * 1024;

bool is_end_of_pipe(DWORD error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF;
}

// One pipe read with overlapped I/O into one reused buffer, whose bytes go
// to a capture that keeps what it can hold and counts the rest.
class PipeReader {
  public:
    PipeReader(UniqueHandle pipe, BoundedCapture& capture)
        : pipe_(std::move(pipe)), capture_(capture) {
        event_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!event_) {
            fail_launch(GetLastError());
        }
        start_read();
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    // The kernel writes into buffer_ and overlapped_ until a pending read
    // has completed, so it is cancelled and awaited before they go away.
    ~PipeReader() {
        if (pending_) {
            CancelIo(pipe_.get());
            DWORD ignored = 0;
            GetOverlappedResult(pipe_.get(), &overlapped_, &ignored, TRUE);
        }
    }

    bool ended() const { return !pending_; }
    HANDLE event() const { return event_.get(); }

    // Called once the event is signalled: collects the completed read and
    // starts the next one, or marks the end of the pipe.
    void complete() {
        DWORD count = 0;
        const BOOL ok = GetOverlappedResult(pipe_.get(), &overlapped_, &count, FALSE);
        pending_ = false;
        if (!ok) {
            const DWORD error = GetLastError();
            if (is_end_of_pipe(error)) {
                return;
            }
            fail_launch(error);
        }
        if (count == 0) {
            return;
        }
        capture_.append(std::string_view(buffer_, count));
        start_read();
    }

  private:
    void start_read() {
        overlapped_ = OVERLAPPED{};
        overlapped_.hEvent = event_.get();
        // Whether the read completes at once or later, the event is set and
        // complete() picks the result up, so both take the same road.
        if (!ReadFile(pipe_.get(), buffer_, sizeof buffer_, nullptr, &overlapped_)) {
            const DWORD error = GetLastError();
            if (is_end_of_pipe(error)) {
                return;
            }
            if (error != ERROR_IO_PENDING) {
                fail_launch(error);
            }
        }
        pending_ = true;
    }

    UniqueHandle pipe_;
    BoundedCapture& capture_;
    UniqueHandle event_;
    OVERLAPPED overlapped_{};
    bool pending_ = false;
    char buffer_[32 * 1024];
};

}  // namespace

std::wstring random_pipe_name(const RandomSource& random) {
    unsigned char bytes[16];
    random.fill(bytes, sizeof bytes);
    static constexpr wchar_t digits[] = L"0123456789abcdef";
    std::wstring name = L"\\\\.\\pipe\\set-static-ip-";
    for (const unsigned char byte : bytes) {
        name += digits[byte >> 4];
        name += digits[byte & 0xF];
    }
    return name;
}

UniqueHandle open_child_end(const std::wstring& name) {
    SECURITY_ATTRIBUTES attributes = inheritable_attributes();
    return UniqueHandle(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &attributes, OPEN_EXISTING,
                                    SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
}

// An anonymous pipe cannot be read with overlapped I/O, so each capture
// pipe is a named pipe, and anyone may list the names of pipes. A name can
// be lost in two ways; each costs one attempt, and the next name is tried:
//
//   call                        answer               because
//   --------------------------  -------------------  ---------------------------
//   CreateNamedPipeW, ours      ERROR_ACCESS_DENIED  someone else has the name
//                                                    (FILE_FLAG_FIRST_PIPE_INSTANCE)
//                               ERROR_PIPE_BUSY      the same, as Wine answers it
//   CreateFileW, the child's    ERROR_PIPE_BUSY      someone opened our one
//                                                    instance first
//
// netsh gets its end by inheritance, which asks for no access.
CapturePipe make_capture_pipe(const std::function<std::wstring()>& next_name,
                              const ChildEndOpener& open_child) {
    OwnerOnlySecurity security;
    for (int attempt = 1;; ++attempt) {
        const std::wstring name = next_name();
        CapturePipe pipe;
        pipe.ours.reset(CreateNamedPipeW(
            name.c_str(),
            PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
            pipe_buffer_bytes, pipe_buffer_bytes, 0, security.attributes()));
        DWORD error = 0;
        bool lost = false;
        if (!pipe.ours) {
            error = GetLastError();
            lost = error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY;
        } else {
            pipe.child = open_child(name);
            if (pipe.child) {
                return pipe;
            }
            error = GetLastError();
            lost = error == ERROR_PIPE_BUSY;
        }
        if (!lost || attempt == pipe_name_attempts) {
            fail_launch(error);
        }
    }
}

void drain(UniqueHandle out, UniqueHandle err, BoundedCapture& out_capture,
           BoundedCapture& err_capture) {
    PipeReader readers[] = {PipeReader(std::move(out), out_capture),
                            PipeReader(std::move(err), err_capture)};
    while (!readers[0].ended() && !readers[1].ended()) {
        const HANDLE events[] = {readers[0].event(), readers[1].event()};
        const DWORD which = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (which == WAIT_OBJECT_0 || which == WAIT_OBJECT_0 + 1) {
            readers[which - WAIT_OBJECT_0].complete();
        } else {
            fail_launch(which == WAIT_FAILED ? GetLastError() : ERROR_GEN_FAILURE);
        }
    }
    for (PipeReader& reader : readers) {
        while (!reader.ended()) {
            if (WaitForSingleObject(reader.event(), INFINITE) != WAIT_OBJECT_0) {
                fail_launch(GetLastError());
            }
            reader.complete();
        }
    }
}

}  // namespace ssip::win32
