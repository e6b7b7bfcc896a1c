// On Windows the dialog is a window program, which has no console of its own: started from
// one (cmd, PowerShell), it writes its --help, --version and usage errors there. Streams the
// starter redirected (a pipe, a file) are kept. Elsewhere there is nothing to do.
#pragma once

namespace platform {

void UseParentConsole();

// Qt logs to standard error on Windows only where a console window shows it, otherwise to the
// debugger. The trace goes to standard error wherever that leads somewhere (a console, a pipe,
// a file), as on Linux; without one it stays the debugger's output.
void LogToStandardErrorWhereOpen();

}  // namespace platform
