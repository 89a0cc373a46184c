// The program's version information on systems whose executables carry no
// version resource: the same bytes a Windows build keeps in its RT_VERSION
// resource, in a section of their own, so that any copy of the executable
// can be read by TQelVersion (or another program) without running it.

#include <array>
#include <cstddef>
#include <cstdint>

#include "TessaryVersionData.h"

namespace {

constexpr std::size_t kSize = tessary::EncodedVersionInfoSize(tessary::kTessaryVersion);

}  // namespace

// used/retain: nothing refers to it, and neither the compiler nor a linker
// collecting unused sections may drop it.
[[gnu::used, gnu::retain, gnu::section(".tessary_version")]] alignas(4) extern const
    std::array<std::uint8_t, kSize> tessary_version_info =
        tessary::EncodeVersionInfo<kSize>(tessary::kTessaryVersion);
