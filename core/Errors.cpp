#include "Errors.h"

#include "Services.h"

namespace tessary {

std::string ErrorDisplayText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

void ShowDefaultError(IApplication& app, const std::exception& e) {
  app.ShowError(kAppTitle, ErrorDisplayText(e.what()));
}

}  // namespace tessary
