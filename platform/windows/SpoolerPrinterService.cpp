#include "SpoolerPrinterService.h"

#include <windows.h>
#include <winspool.h>
// The interface's own SetDefaultPrinter, not the spooler's W/A macro.
#undef SetDefaultPrinter

#include <cstddef>

#include "Errors.h"
#include "WinText.h"

namespace tessary::win {

namespace {
// Spooler calls that fill a caller's buffer report the size they need; ask
// until the buffer is large enough. False on any other failure.
template <class Call>
bool FillBuffer(std::vector<std::byte>& buffer, Call&& call) {
  DWORD needed = 0;
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (call(buffer.empty() ? nullptr : reinterpret_cast<BYTE*>(buffer.data()),
             static_cast<DWORD>(buffer.size()), &needed))
      return true;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size()) return false;
    buffer.resize(needed);
  }
  return false;
}

[[noreturn]] void ThrowLastError() { throw Error(SystemErrorText(GetLastError())); }

class PrinterHandle {
 public:
  explicit PrinterHandle(const std::wstring& name) {
    if (!OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &handle_, nullptr)) handle_ = nullptr;
  }
  ~PrinterHandle() {
    if (handle_) ClosePrinter(handle_);
  }
  PrinterHandle(const PrinterHandle&) = delete;
  PrinterHandle& operator=(const PrinterHandle&) = delete;
  [[nodiscard]] HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

std::wstring OrEmpty(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }
}  // namespace

std::wstring ComposeDeviceEntry(const std::wstring& device, const std::wstring& driver,
                                const std::wstring& port) {
  return device + L"," + driver + L"," + port;
}

std::vector<std::string> TSpoolerPrinterService::ListPrinters() {
  std::vector<std::byte> buffer;
  DWORD count = 0;
  const bool listed = FillBuffer(buffer, [&](BYTE* data, DWORD size, DWORD* needed) {
    return EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, data, size,
                         needed, &count) != FALSE;
  });
  std::vector<std::string> names;
  if (!listed) return names;
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) names.push_back(Narrow(OrEmpty(info[i].pPrinterName)));
  return names;
}

std::optional<std::string> TSpoolerPrinterService::DefaultPrinter() {
  DWORD size = 0;
  GetDefaultPrinterW(nullptr, &size);
  // No default printer (or no spooler) is a state the program shows, not a failure.
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring name(size, L'\0');
  if (!GetDefaultPrinterW(name.data(), &size)) return std::nullopt;
  name.resize(wcsnlen(name.c_str(), name.size()));
  if (name.empty()) return std::nullopt;
  return Narrow(name);
}

void TSpoolerPrinterService::SetDefaultPrinter(const std::string& name) {
  const std::wstring printerName = Widen(name);
  const PrinterHandle printer(printerName);
  if (!printer.Get()) ThrowLastError();
  std::vector<std::byte> buffer;
  if (!FillBuffer(buffer, [&](BYTE* data, DWORD size, DWORD* needed) {
        return GetPrinterW(printer.Get(), 2, data, size, needed) != FALSE;
      }))
    ThrowLastError();
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  const std::wstring entry = ComposeDeviceEntry(
      OrEmpty(info->pPrinterName), OrEmpty(info->pDriverName), OrEmpty(info->pPortName));

  if (!WriteProfileStringW(L"windows", L"device", entry.c_str())) ThrowLastError();
  // A hung top-level window must not hold the program (and its tray icon) up.
  DWORD_PTR result = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, 0,
                      reinterpret_cast<LPARAM>(L"windows"), SMTO_ABORTIFHUNG,
                      broadcastTimeoutMs_, &result);
}

}  // namespace tessary::win
