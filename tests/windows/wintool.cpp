// A small Windows-side probe for the end-to-end test, run under Wine:
//   wintool default                 the spooler's default printer
//   wintool set-default NAME        makes NAME the default printer
//   wintool device                  the "device" entry of section "windows"
//   wintool client-rect CLASS       x y width height of a window's client area on screen
//   wintool post-command CLASS ID   posts WM_COMMAND ID to the window
//   wintool hold FILE SHARE         opens FILE for reading with the sharing
//                                   flags SHARE (a number), as a scanner
//                                   would, prints "held" and keeps it open
//                                   until its standard input ends
// Exit code 0 on success, 1 on failure.

#include <windows.h>
#include <shellapi.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
std::wstring Wide(const char* text) {
  const int count = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), count);
  wide.resize(wcslen(wide.c_str()));
  return wide;
}

void PrintUtf8(const wchar_t* text) {
  const int count = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), count, nullptr, nullptr);
  std::printf("%s\n", narrow.c_str());
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string command = argv[1];
  if (command == "default") {
    wchar_t name[1024];
    DWORD size = 1024;
    if (!GetDefaultPrinterW(name, &size)) return 1;
    PrintUtf8(name);
    return 0;
  }
  if (command == "set-default" && argc == 3) return SetDefaultPrinterW(Wide(argv[2]).c_str()) ? 0 : 1;
  if (command == "device") {
    wchar_t value[4096];
    GetProfileStringW(L"windows", L"device", L"", value, 4096);
    PrintUtf8(value);
    return 0;
  }
  if (command == "client-rect" && argc == 3) {
    const HWND window = FindWindowW(Wide(argv[2]).c_str(), nullptr);
    if (!window || !IsWindowVisible(window)) return 1;
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    return 0;
  }
  if (command == "post-command" && argc == 4) {
    const HWND window = FindWindowW(Wide(argv[2]).c_str(), nullptr);
    if (!window) return 1;
    return PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(std::atoi(argv[3])), 0) ? 0 : 1;
  }
  if (command == "hold" && argc == 4) {
    // The name as given, in UTF-16: argv holds it in the ANSI code page.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr || count != 4) return 2;
    const HANDLE file = CreateFileW(wide[2], GENERIC_READ,
                                    static_cast<DWORD>(std::strtoul(argv[3], nullptr, 0)), nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    char c = 0;
    while (std::fread(&c, 1, 1, stdin) == 1) {
    }
    CloseHandle(file);
    return 0;
  }
  return 2;
}
