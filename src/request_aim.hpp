// What a request aims at: the built-in address, or DHCP again (--undo) where
// a run set that address. A run, a check and a dry run each judge the
// matching adapters against it.
#pragma once

namespace ssip {

enum class Aim {
    built_in_address,  // static, the built-in address and mask
    dhcp_again,        // --undo: back on DHCP, where this tool set the address
};

}  // namespace ssip
