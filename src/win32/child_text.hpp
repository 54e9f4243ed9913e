// The text a console program such as netsh writes, read back as UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "win32/system_headers.hpp"

namespace ssip::win32 {

// The code page console programs write in: the console's output code page,
// or the OEM code page (CP_OEMCP) when this process has no console.
UINT child_text_code_page();

// `bytes` in `code_page` as UTF-8. A byte that does not decode becomes
// U+FFFD, so nothing is lost without a trace.
std::string decode_code_page(UINT code_page, std::string_view bytes);

}  // namespace ssip::win32
