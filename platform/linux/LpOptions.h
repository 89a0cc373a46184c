#pragma once
// The lpoptions files, the user's and the system's, as libcups reads them and
// as `lpoptions -d` writes the user's.

#include <optional>
#include <string>

#include "CupsRequests.h"

namespace tessary::cups {

// <CUPS_SERVERROOT or /etc/cups>/lpoptions
[[nodiscard]] std::string SystemOptionsPath();
// ~/.cups/lpoptions (HOME set but empty: /.cups/lpoptions, as libcups has
// it); the system file when there is no home folder at all.
[[nodiscard]] std::string UserOptionsPath();

// Adds the "Dest" and "Default" entries of both files, the system's first,
// with their options. The default marks are not kept.
void ReadOptionsFiles(Destinations& dests);

// The default the files name, as "name" or "name/instance": the user's
// file's first "Default" line, else the system file's; nullopt when neither
// names one.
[[nodiscard]] std::optional<std::string> DefaultOfOptionsFiles();

// The text `lpoptions -d` writes for `dests`: one line for the default and
// for every entry with an option that is not a printer attribute and differs
// from the server's value for its queue (`server`).
[[nodiscard]] std::string OptionsFileText(const Destinations& dests, const Destinations& server);

// Replaces the user's file with `text` in one step, so that a failure leaves
// the old one whole; where the folder takes no new file, or the file is a
// link to one not there yet, writes it in place as `lpoptions -d` does. A
// file that cannot be read is left alone. Returns 0 or the errno of the
// failure.
[[nodiscard]] int WriteUserOptions(const std::string& text);

}  // namespace tessary::cups
