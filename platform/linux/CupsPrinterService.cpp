#include "CupsPrinterService.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "CupsRequests.h"
#include "Errors.h"
#include "LpOptions.h"
#include "Printer.h"

namespace tessary {

namespace {

using cups::Answer;
using cups::Destinations;

// Beyond this many queues one answer for all of them costs less than one
// question each.
constexpr std::size_t kQueuesAskedOneByOne = 16;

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

// The answer's response, or the failure it stands for; NotFound gives nullptr.
ipp_t* ResponseOrThrow(const Answer& answer) {
  switch (answer.kind) {
    case Answer::Kind::Answered:
      return answer.response.get();
    case Answer::Kind::NotFound:
      return nullptr;
    case Answer::Kind::Unreachable:
      ThrowUnreachable();
    case Answer::Kind::Refused:
      break;
  }
  throw Error("The print server " + CupsServerLabel() + " refused the request: " + answer.message);
}

cups::Connection ConnectOrThrow(const CupsPrinterService::Timeouts& timeouts) {
  cups::Connection http = cups::Connect(timeouts.connectMs, timeouts.ioSeconds);
  if (!http) ThrowUnreachable();
  return http;
}

// The server's queues of these names, with their options as libcups sees
// them, leaving out those libcups leaves out of its list.
void AddServerQueues(http_t* http, const Destinations& names, Destinations& queues) {
  Destinations found;
  if (names.All().size() > kQueuesAskedOneByOne) {
    const Answer answer = cups::Ask(http, cups::GetPrintersRequest(http, cups::DestinationAttributes()));
    if (ipp_t* response = ResponseOrThrow(answer)) cups::AddPrintersOf(response, found);
  } else {
    for (const cups_dest_t& name : names.All()) {
      const Answer answer =
          cups::Ask(http, cups::GetPrinterRequest(name.name, cups::DestinationAttributes()));
      if (ipp_t* response = ResponseOrThrow(answer)) cups::AddPrintersOf(response, found);
    }
  }
  for (const cups_dest_t& queue : found.All())
    if (names.Find(queue.name, nullptr) && !cups::LeftOutOfList(http, queue)) queues.Copy(queue);
}

}  // namespace

std::string CupsServerLabel() {
  const char* server = cupsServer();
  std::string label = server ? server : "";
  if (!label.empty() && label.front() != '/') label += ":" + std::to_string(ippPort());
  return label;
}

std::vector<std::string> CupsPrinterService::ListPrinters() {
  const cups::Connection http = ConnectOrThrow(timeouts_);
  static constexpr const char* kNameOnly[] = {"printer-name"};
  const Answer answer = cups::Ask(http.get(), cups::GetPrintersRequest(http.get(), kNameOnly));
  Destinations queues;
  if (ipp_t* response = ResponseOrThrow(answer)) cups::AddPrintersOf(response, queues);

  // Each queue with the user's instances of it, spelt as the files spell it.
  Destinations files;
  cups::ReadOptionsFiles(files);
  Destinations listed;
  for (const cups_dest_t& queue : queues.All()) {
    const auto own = files.QueueAndInstances(queue.name);
    if (own.empty()) listed.Add(queue.name, nullptr);
    for (const cups_dest_t& dest : own) listed.Add(dest.name, dest.instance);
  }

  std::vector<std::string> names;
  names.reserve(listed.All().size());
  for (const cups_dest_t& dest : listed.All()) names.push_back(cups::DestName(dest));
  return names;
}

std::optional<std::string> CupsPrinterService::DefaultPrinter() {
  const cups::Connection http = cups::Connect(timeouts_.connectMs, timeouts_.ioSeconds);
  if (!http) return std::nullopt;
  // The very call `lpstat -d` makes.
  cups_dest_t* dest = cupsGetNamedDest(http.get(), nullptr, nullptr);
  std::optional<std::string> name;
  if (dest && dest->name) name = cups::DestName(*dest);
  cupsFreeDests(dest ? 1 : 0, dest);
  return name;
}

// Writes what `lpoptions -d NAME` writes, from the lpoptions files and the
// server's word on the chosen queue and on the queues the files give options
// for, without listing every queue of the server again.
void CupsPrinterService::SetDefaultPrinter(const std::string& name) {
  // A queue name holds no '/', so the first one starts the instance, as in lpoptions files.
  const auto slash = name.find('/');
  const std::string queue = name.substr(0, slash);
  const std::string instance = slash == std::string::npos ? std::string() : name.substr(slash + 1);

  const cups::Connection http = ConnectOrThrow(timeouts_);
  Destinations files;
  cups::ReadOptionsFiles(files);
  // Entries without options are written only as the default, so only the
  // queues of entries with options and the chosen queue need the server's word.
  Destinations asked;
  for (const cups_dest_t& dest : files.All())
    if (dest.num_options > 0) asked.Add(dest.name, nullptr);
  asked.Add(queue.c_str(), nullptr);
  Destinations server;
  AddServerQueues(http.get(), asked, server);

  // The destinations `lpoptions` has: the files' entries of the server's
  // queues completed with the server's options, and the server's own entry
  // of a queue the files do not name.
  Destinations dests;
  for (const cups_dest_t& serverQueue : server.All()) {
    const auto own = files.QueueAndInstances(serverQueue.name);
    if (own.empty()) dests.Copy(serverQueue);
    for (const cups_dest_t& entry : own) {
      cups_dest_t& dest = dests.Copy(entry);
      for (const cups_option_t& option :
           std::span(serverQueue.options, static_cast<std::size_t>(serverQueue.num_options)))
        if (!cupsGetOption(option.name, dest.num_options, dest.options))
          dest.num_options = cupsAddOption(option.name, option.value, dest.num_options, &dest.options);
    }
  }

  cups_dest_t* chosen =
      dests.Find(queue.c_str(), slash == std::string::npos ? nullptr : instance.c_str());
  if (!chosen) throw Error("The printer \"" + name + "\" is not known to the print server");
  for (cups_dest_t& dest : dests.All()) dest.is_default = 0;
  chosen->is_default = 1;

  if (const int error = cups::WriteUserOptions(cups::OptionsFileText(dests, server)))
    throw Error("Unable to save \"" + name + "\" as the default printer in lpoptions: " +
                std::strerror(error));

  // Written like `lpoptions -d`; an environment variable still overrides it.
  if (const char* forced = EnvironmentDefault(); forced && !SameTextIgnoringCase(forced, name)) {
    const char* variable = std::getenv("LPDEST") ? "LPDEST" : "PRINTER";
    throw Error("\"" + name + "\" was saved as the default printer, but the " + variable +
                " environment variable names \"" + forced + "\", which comes first");
  }
}

}  // namespace tessary
