/*
 * Turns the hardware-address bytes of an adapter record into one fixed text form, for example
 * "00:1A:2B:3C:4D:5E", so that two addresses compare equal only as text.
 */
#include "mac_text.hpp"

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

}  // namespace ssip
