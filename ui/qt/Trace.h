#pragma once
// Optional trace of what the front-end shows, for the end-to-end test: with
// TESSARY_TRACE set, each change of the tray tip, the default-printer label
// and the notice window, and the end of start-up, is written to stderr as one
// line, "what: value", with line breaks written as \n and \r.

#include <QString>

namespace tessary::qt {

void Trace(const char* what, const QString& value);

}  // namespace tessary::qt
