#pragma once
#include <string>

namespace tessary::win {

// Full path of the running program's executable, in UTF-8.
[[nodiscard]] std::string ExecutablePath();

}  // namespace tessary::win
