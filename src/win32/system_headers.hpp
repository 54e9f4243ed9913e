// The Windows headers the Win32 side uses, in the one order they compile in:
// winsock2.h must precede windows.h (which would otherwise pull in the old
// winsock.h), and both must precede the IP Helper headers. Each header is a
// block of its own so that include sorting cannot reorder them.
#pragma once

// clang-format off
#include <winsock2.h>

#include <ws2tcpip.h>

#include <windows.h>

#include <iphlpapi.h>

#include <netioapi.h>
// clang-format on
