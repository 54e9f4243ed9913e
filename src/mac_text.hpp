// The hardware address of an adapter record as the text the scan compares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ssip {

// Each byte as two upper-case hex digits, joined by ':'. nullopt for length
// 0. At most 8 bytes are read (the most an adapter record holds). Only this
// one form is produced: the match is on the text, byte for byte.
std::optional<std::string> format_mac(const std::uint8_t* bytes, std::size_t length);

}  // namespace ssip
