// The real operating system behind the platform seam: each operation is one
// of the Win32 pieces beside this file.

#include <optional>
#include "platform.hpp"

#include "win32/adapter_by_luid.hpp"
#include "win32/adapter_list.hpp"
#include "win32/child_process.hpp"
#include "win32/child_text.hpp"
#include "win32/clock.hpp"
#include "win32/log_file.hpp"
#include "win32/log_stamp.hpp"
#include "win32/paths.hpp"
#include "win32/std_streams.hpp"

namespace ssip {

namespace {

class SystemPlatform final : public Platform {
  public:
    std::vector<AdapterEntry> list_adapters(const AdapterDetails& details) override {
        return win32::list_system_adapters(ip_helper(), details);
    }

    std::optional<AdapterEntry> adapter_by_luid(std::uint64_t luid,
                                                const AdapterDetails& details) override {
        return win32::system_adapter_by_luid(ip_helper(), luid, details);
    }

    WriteResult write_stdout(std::string_view text) override {
        return win32::write_std_handle(STD_OUTPUT_HANDLE, text);
    }

    std::optional<std::string> system_directory() override { return win32::system_directory(); }
    bool exists(const std::string& path) override { return win32::path_exists(path); }

    ChildResult run_captured(const std::string& application, const std::string& command_line,
                             const std::string& working_directory) override {
        return win32::run_captured(application, command_line, working_directory);
    }

    std::string decode_child_text(std::string_view bytes) override {
        return win32::decode_code_page(win32::child_text_code_page(), bytes);
    }

    void write_stderr(std::string_view text) override {
        win32::write_std_handle(STD_ERROR_HANDLE, text);
    }

    LogOpening open_log(const std::string& path) override { return win32::open_log_file(path); }

    UtcTime utc_time() override { return win32::utc_now(); }

    std::string computer_name() override { return win32::computer_name(); }

    std::uint32_t process_id() override { return win32::process_id(); }

    std::uint64_t monotonic_ms() override { return win32::monotonic_ms(); }

    void pause_ms(unsigned milliseconds) override { win32::pause_ms(milliseconds); }

  private:
    // IP Helper, loaded at the first listing and held until the process
    // ends: a run lists and looks up to three times, and each load would
    // map it and the DLLs it imports (dnsapi.dll, nsi.dll) again.
    const win32::IpHelper& ip_helper() {
        if (!ip_helper_) {
            ip_helper_ = win32::load_ip_helper();
        }
        return *ip_helper_;
    }

    std::optional<win32::IpHelper> ip_helper_;
};

}  // namespace

Platform& system_platform() {
    // Holds nothing until it is first asked: making it cannot fail.
    static SystemPlatform platform;
    return platform;
}

}  // namespace ssip
