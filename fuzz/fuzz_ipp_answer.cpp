// Arbitrary bytes as the body of a print server's answer, read as the
// printer service reads it: parsed, then each printer's options derived.

#include <cstddef>
#include <cstdint>
#include <string>

#include "CupsRequests.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const tessary::cups::Answer answer = tessary::cups::ParseAnswer(bytes);
  if (!answer.response) return 0;
  tessary::cups::Destinations printers;
  tessary::cups::AddPrintersOf(answer.response.get(), printers);
  for (const cups_dest_t& printer : printers.All()) {
    (void)tessary::cups::DestName(printer);
    (void)tessary::cups::LeftOutOfList(true, printer);
  }
  return 0;
}
