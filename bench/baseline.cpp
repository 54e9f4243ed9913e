// The benchmark's baseline: the least a run can ask of Windows to do what
// set-static-ip does. One adapter query (15000-byte first buffer, retried
// with the reported size on overflow), one ConvertInterfaceLuidToIndex per
// adapter, and for each adapter with the target hardware address one
// CreateProcessW of netsh, a wait for it, and one look at that adapter
// alone (GetIfEntry2 for its LUID, GetUnicastIpAddressTable for IPv4
// filtered by the LUID, and its stored configuration's three registry
// values), the least a run that confirms the change must ask. No text
// conversion, no output, no executable search, no pipes: everything the
// tool does beyond this is its own overhead.
//
//   baseline.exe <path of netsh.exe>          the timed run
//   baseline.exe <path of netsh.exe> --list   also prints the adapter count
//                                             and the matches (set-up check)

#include <winsock2.h>

#include <ws2tcpip.h>

#include <windows.h>

#include <iphlpapi.h>

#include <netioapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

// L"..." from a narrow literal macro.
#define SSIP_WIDEN2(text) L##text
#define SSIP_WIDEN(text) SSIP_WIDEN2(text)

namespace {

constexpr ULONG first_size = 15000;
constexpr int max_queries = 10;

constexpr int hex_value(char c) {
    return c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : c - 'a' + 10);
}

// The target address as bytes, from the same built-in text as the tool's.
struct MacBytes {
    BYTE bytes[6];
};
constexpr MacBytes parse_mac(std::string_view text) {
    MacBytes mac{};
    for (int i = 0; i < 6; ++i) {
        mac.bytes[i] = static_cast<BYTE>(hex_value(text[i * 3]) * 16 + hex_value(text[i * 3 + 1]));
    }
    return mac;
}
constexpr MacBytes target = parse_mac(SET_STATIC_IP_TARGET_MAC);

// The adapter list, in a buffer of malloc()'s (nullptr when it cannot be had).
IP_ADAPTER_ADDRESSES* query_adapters() {
    ULONG size = first_size;
    void* buffer = nullptr;
    ULONG answer = ERROR_BUFFER_OVERFLOW;
    for (int query = 0; query < max_queries && answer == ERROR_BUFFER_OVERFLOW; ++query) {
        std::free(buffer);
        buffer = std::malloc(size);
        if (buffer == nullptr) {
            return nullptr;
        }
        answer = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_INCLUDE_PREFIX, nullptr,
                                      static_cast<IP_ADAPTER_ADDRESSES*>(buffer), &size);
    }
    if (answer != NO_ERROR) {
        std::fprintf(stderr, "GetAdaptersAddresses: %lu\n", answer);
        std::free(buffer);
        return nullptr;
    }
    return static_cast<IP_ADAPTER_ADDRESSES*>(buffer);
}

// The adapter with `luid` alone, as the confirmation asks for it: its row,
// its IPv4 addresses, and the values its registry key stores (a key or
// value missing is an answer too). False when IP Helper fails.
bool look_at(const NET_LUID& luid) {
    MIB_IF_ROW2 row{};
    row.InterfaceLuid = luid;
    if (GetIfEntry2(&row) != NO_ERROR) {
        return false;
    }
    PMIB_UNICASTIPADDRESS_TABLE table = nullptr;
    if (GetUnicastIpAddressTable(AF_INET, &table) != NO_ERROR) {
        return false;
    }
    // (Picking the adapter's own rows out of the table is a loop over memory
    // already there: nothing to ask of Windows.)
    FreeMibTable(table);
    const GUID& guid = row.InterfaceGuid;
    wchar_t key[160];
    std::swprintf(key, sizeof key / sizeof key[0],
                  L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\"
                  L"{%08lX-%04hX-%04hX-%02hhX%02hhX-%02hhX%02hhX%02hhX%02hhX%02hhX%02hhX}",
                  guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) == ERROR_SUCCESS) {
        DWORD dhcp = 0;
        DWORD size = sizeof dhcp;
        RegGetValueW(opened, nullptr, L"EnableDHCP", RRF_RT_REG_DWORD, nullptr, &dhcp, &size);
        wchar_t strings[256];
        for (const wchar_t* name : {L"IPAddress", L"SubnetMask"}) {
            size = sizeof strings;
            RegGetValueW(opened, nullptr, name, RRF_RT_REG_MULTI_SZ, nullptr, strings, &size);
        }
        RegCloseKey(opened);
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fputs("usage: baseline.exe <netsh.exe> [--list]\n", stderr);
        return 2;
    }
    const wchar_t* netsh = argv[1];
    const bool list = argc > 2 && std::wcscmp(argv[2], L"--list") == 0;

    IP_ADAPTER_ADDRESSES* buffer = query_adapters();
    if (buffer == nullptr) {
        return 1;
    }

    int adapters = 0;
    int matches = 0;
    for (IP_ADAPTER_ADDRESSES* adapter = buffer; adapter; adapter = adapter->Next) {
        ++adapters;
        NET_IFINDEX index = 0;
        if (ConvertInterfaceLuidToIndex(&adapter->Luid, &index) != NO_ERROR) {
            return 1;
        }
        if (adapter->PhysicalAddressLength != 6 ||
            std::memcmp(adapter->PhysicalAddress, target.bytes, 6) != 0) {
            continue;
        }
        ++matches;
        if (list) {
            std::wprintf(L"match: %ls (index %lu)\n", adapter->FriendlyName, index);
        }
        // The command line the tool passes for this adapter.
        std::wstring command_line = L"\"netsh\" interface ipv4 set address name= \"";
        command_line += adapter->FriendlyName;
        command_line +=
            L"\" static " SSIP_WIDEN(SET_STATIC_IP_ADDRESS) L" " SSIP_WIDEN(SET_STATIC_IP_MASK);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(netsh, command_line.data(), nullptr, nullptr, FALSE,
                            CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &info)) {
            std::fprintf(stderr, "CreateProcessW: %lu\n", GetLastError());
            return 1;
        }
        WaitForSingleObject(info.hProcess, INFINITE);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        // The confirmation: the one adapter, by its LUID.
        if (!look_at(adapter->Luid)) {
            return 1;
        }
    }
    if (list) {
        std::printf("adapters: %d, matches: %d\n", adapters, matches);
    }
    std::free(buffer);
    return 0;
}
