#include "adapter_scan.hpp"

#include <exception>
#include <new>

#include "failure.hpp"
#include "netsh_command.hpp"
#include "settings.hpp"

namespace ssip {

std::optional<std::string> format_mac(const std::uint8_t* bytes, std::size_t length) {
    static constexpr char digits[] = "0123456789ABCDEF";
    if (length == 0) {
        return std::nullopt;
    }
    if (length > 8) {
        length = 8;
    }
    std::string text;
    text.reserve(length * 3 - 1);
    for (std::size_t i = 0; i < length; ++i) {
        if (i != 0) {
            text += ':';
        }
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

std::string announcement_line(std::string_view name, std::string_view address) {
    std::string line = "netsh interface ipv4 set address name=\"";
    line += name;
    line += "\" static ";
    line += address;
    line += ' ';
    line += settings::subnet_mask;
    line += " \n";
    return line;
}

std::unique_ptr<std::uint64_t[]> allocate_words(std::size_t words) {
    return std::unique_ptr<std::uint64_t[]>(new (std::nothrow) std::uint64_t[words]);
}

void fail_listing(std::string_view function, std::int64_t code) {
    std::string message = "failed to list network adapters: \"";
    message += function;
    message += "\" failed with code ";
    message += std::to_string(code);
    throw Failure(message);
}

void fail_listing_invalid_name() {
    throw Failure("failed to list network adapters: an adapter name is invalid UTF-16");
}

QueryBuffer query_adapters(const AdapterQuery& query, const WordAllocator& allocate) {
    QueryBuffer buffer;
    std::uint32_t size = first_query_size;
    for (int attempt = 0; attempt < max_queries; ++attempt) {
        buffer.words.reset();  // release the old buffer before taking a new one
        buffer.words = allocate((std::size_t{size} + 7) / 8);
        if (!buffer.words) {
            fail_listing("GetAdaptersAddresses", 1);
        }
        buffer.size = size;
        const std::uint32_t answer = query(buffer.data(), size);
        if (answer == 0) {
            return buffer;
        }
        if (answer != error_buffer_overflow) {
            fail_listing("GetAdapterAddresses", static_cast<std::int32_t>(answer));
        }
    }
    fail_listing("GetAdapterAddresses: alloc error",
                 static_cast<std::int32_t>(error_buffer_overflow));
}

namespace {

void announce(Platform& platform, const std::string& line) {
    const WriteResult result = platform.write_stdout(line);
    // No handle, or an invalid one: there is nobody to tell, so the line is
    // dropped and the run goes on.
    if (result.kind == WriteResult::Kind::failed) {
        throw Failure("failed printing to stdout: " + result.description);
    }
}

}  // namespace

int run_scan(Platform& platform) {
    const std::string target_mac{settings::target_mac};
    const std::string static_ip{settings::static_ip};

    const std::vector<AdapterEntry> adapters = platform.list_adapters();
    bool netsh_failed = false;
    for (const AdapterEntry& adapter : adapters) {
        if (!adapter.mac || *adapter.mac != target_mac) {
            continue;
        }
        announce(platform, announcement_line(adapter.name, static_ip));
        if (!set_adapter_address(platform, adapter.name, static_ip)) {
            netsh_failed = true;
        }
    }
    return netsh_failed ? exit_netsh_failed : exit_success;
}

namespace {

// Writes "set-static-ip: <what><detail>". Even the diagnostic may find no
// memory; the status still tells, so nothing leaves this function.
int stop(Platform& platform, std::string_view what, std::string_view detail = {}) noexcept {
    try {
        std::string line = "set-static-ip: ";
        line += what;
        line += detail;
        line += '\n';
        platform.write_stderr(line);
    } catch (...) {
        // Nowhere left to report it.
    }
    return exit_stopped;
}

}  // namespace

int run_tool(Platform& platform) noexcept {
    try {
        return run_scan(platform);
    } catch (const Failure& failure) {
        return stop(platform, failure.what());
    } catch (const std::bad_alloc&) {
        return stop(platform, "out of memory");
    } catch (const std::exception& error) {
        return stop(platform, "unexpected error: ", error.what());
    } catch (...) {
        return stop(platform, "unexpected error");
    }
}

}  // namespace ssip
