// Arbitrary bytes as a PE file, an ELF file and as bare version information.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "VersionInfo.h"

namespace {

void Query(std::span<const std::uint8_t> info) {
  (void)tessary::QueryVersionValue(info, "\\");
  std::string table = "\\StringFileInfo\\040904B0\\";
  if (const auto t = tessary::FirstTranslation(info)) {
    static const char kHex[] = "0123456789ABCDEF";
    const std::uint32_t v = (*t & 0xFFFF) << 16 | *t >> 16;  // language first, then code page
    table = "\\StringFileInfo\\";
    for (int shift = 28; shift >= 0; shift -= 4) table += kHex[(v >> shift) & 0xF];
    table += '\\';
  }
  for (const char* name : {"FileVersion", "ProductVersion", "CompanyName", "Comments", ""})
    (void)tessary::QueryVersionText(info, table + name);
  (void)tessary::QueryVersionText(info, "\\StringFileInfo");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  Query(bytes);
  if (const auto info = tessary::ExtractVersionInfo(bytes)) Query(*info);
  return 0;
}
