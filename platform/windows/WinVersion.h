#pragma once
#include <string>

namespace tessary::win {

// The text of entry `name` in the string table of the first translation of
// `fileName`'s version resource, through the ANSI version functions; empty on
// every failure. `fileName` and the result are UTF-8.
[[nodiscard]] std::string ReadVersionEntry(const std::string& fileName, const std::string& name);

// The entry path of `name` under a translation: "\StringFileInfo\LLLLCCCC\name",
// language and code page as four upper-case hexadecimal digits each.
[[nodiscard]] std::string VersionEntryPath(unsigned language, unsigned codePage,
                                           const std::string& name);

}  // namespace tessary::win
