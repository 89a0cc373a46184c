#include "CupsPrinterService.h"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "Errors.h"
#include "Printer.h"

namespace tessary {

namespace {

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpCloser>;

// Owns an array of destinations as libcups hands it out.
class Destinations {
 public:
  Destinations() = default;
  Destinations(cups_dest_t* dests, int count) : dests_(dests), count_(dests ? count : 0) {}
  ~Destinations() { cupsFreeDests(count_, dests_); }
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;

  [[nodiscard]] cups_dest_t* data() const { return dests_; }
  [[nodiscard]] int count() const { return count_; }
  [[nodiscard]] std::span<cups_dest_t> all() const {
    return {dests_, static_cast<std::size_t>(std::max(count_, 0))};
  }

 private:
  cups_dest_t* dests_ = nullptr;
  int count_ = 0;
};

Connection Connect(const CupsPrinterService::Timeouts& timeouts) {
  Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                               1, timeouts.connectMs, nullptr));
  // No timeout callback: an answer that does not come in time fails the request.
  if (http) httpSetTimeout(http.get(), timeouts.ioSeconds, nullptr, nullptr);
  return http;
}

// True when the last request failed for want of the server rather than
// because of what was asked.
bool ServerFailed(http_t* http) {
  const ipp_status_t status = cupsLastError();
  return httpError(http) != 0 || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ||
         status == IPP_STATUS_ERROR_INTERNAL;
}

std::string DestName(const cups_dest_t& dest) {
  std::string name = dest.name ? dest.name : "";
  if (dest.instance) {
    name += '/';
    name += dest.instance;
  }
  return name;
}

unsigned char AsciiLower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// <0, 0, >0 like strcmp, without regard to ASCII case; bytes compare unsigned.
int CompareIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char x = AsciiLower(static_cast<unsigned char>(*a));
    const unsigned char y = AsciiLower(static_cast<unsigned char>(*b));
    if (x != y || x == 0) return static_cast<int>(x) - static_cast<int>(y);
  }
}

bool DestBefore(const cups_dest_t& a, const cups_dest_t& b) {
  if (const int byName = CompareIgnoringCase(a.name, b.name)) return byName < 0;
  if (!a.instance || !b.instance) return !a.instance && b.instance;  // the queue first
  return CompareIgnoringCase(a.instance, b.instance) < 0;
}

// The default the environment forces, as CUPS reads it: LPDEST, else PRINTER
// unless it is "lp".
const char* EnvironmentDefault() {
  if (const char* lpdest = std::getenv("LPDEST")) return lpdest;
  const char* printer = std::getenv("PRINTER");
  if (printer && std::strcmp(printer, "lp") != 0) return printer;
  return nullptr;
}

[[noreturn]] void ThrowUnreachable() {
  throw Error("The print server " + CupsServerLabel() + " could not be reached");
}

}  // namespace

std::string CupsServerLabel() {
  const char* server = cupsServer();
  std::string label = server ? server : "";
  if (!label.empty() && label.front() != '/') label += ":" + std::to_string(ippPort());
  return label;
}

std::vector<std::string> CupsPrinterService::ListPrinters() {
  const Connection http = Connect(timeouts_);
  if (!http) return {};
  cups_dest_t* raw = nullptr;
  const int count = cupsGetDests2(http.get(), &raw);
  const Destinations dests(raw, count);

  std::vector<const cups_dest_t*> sorted;
  sorted.reserve(dests.all().size());
  for (const cups_dest_t& dest : dests.all())
    if (dest.name) sorted.push_back(&dest);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const cups_dest_t* a, const cups_dest_t* b) { return DestBefore(*a, *b); });

  std::vector<std::string> names;
  names.reserve(sorted.size());
  for (const cups_dest_t* dest : sorted) names.push_back(DestName(*dest));
  return names;
}

std::optional<std::string> CupsPrinterService::DefaultPrinter() {
  const Connection http = Connect(timeouts_);
  if (!http) return std::nullopt;
  // The very call `lpstat -d` makes.
  const Destinations dest(cupsGetNamedDest(http.get(), nullptr, nullptr), 1);
  if (!dest.data() || !dest.data()->name) return std::nullopt;
  return DestName(*dest.data());
}

void CupsPrinterService::SetDefaultPrinter(const std::string& name) {
  // A queue name holds no '/', so the first one starts the instance, as in lpoptions files.
  const auto slash = name.find('/');
  const std::string queue = name.substr(0, slash);
  const std::string instance = slash == std::string::npos ? std::string() : name.substr(slash + 1);

  const Connection http = Connect(timeouts_);
  if (!http) ThrowUnreachable();
  cups_dest_t* raw = nullptr;
  const int count = cupsGetDests2(http.get(), &raw);
  const Destinations dests(raw, count);
  if (dests.count() == 0 && ServerFailed(http.get())) ThrowUnreachable();

  cups_dest_t* chosen = cupsGetDest(queue.c_str(), slash == std::string::npos ? nullptr : instance.c_str(),
                                    dests.count(), dests.data());
  if (!chosen) throw Error("The printer \"" + name + "\" is not known to the print server");
  for (cups_dest_t& dest : dests.all()) dest.is_default = 0;
  chosen->is_default = 1;

  errno = 0;
  if (cupsSetDests2(http.get(), dests.count(), dests.data()) != 0) {
    const int saved = errno;
    if (ServerFailed(http.get())) ThrowUnreachable();
    std::string message = "Unable to save \"" + name + "\" as the default printer in lpoptions";
    if (saved != 0) message += std::string(": ") + std::strerror(saved);
    throw Error(message);
  }

  // Written like `lpoptions -d`; an environment variable still overrides it.
  if (const char* forced = EnvironmentDefault(); forced && !SameTextIgnoringCase(forced, name)) {
    const char* variable = std::getenv("LPDEST") ? "LPDEST" : "PRINTER";
    throw Error("\"" + name + "\" was saved as the default printer, but the " + variable +
                " environment variable names \"" + forced + "\", which comes first");
  }
}

}  // namespace tessary
