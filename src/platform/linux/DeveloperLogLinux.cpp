#include "platform/DeveloperLog.h"

// Linux has no debugger-only message channel; standard output and the log file carry
// the same lines.
void DeveloperLog::write(const char *, const QString &, const std::optional<QString> &) {}
