#pragma once
#include "LocaleSettings.h"

namespace tessary::win {

// The user's currency and number settings, read from the system at each use.
class TWinLocaleSource : public ILocaleSource {
 public:
  [[nodiscard]] TLocaleSettings Settings() const override;
};

}  // namespace tessary::win
