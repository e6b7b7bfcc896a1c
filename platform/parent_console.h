// On Windows the dialog is a window program, which has no console of its own: started from
// one (cmd, PowerShell), it writes its --help, --version and usage errors there. Streams the
// starter redirected (a pipe, a file) are kept. Elsewhere there is nothing to do.
#pragma once

namespace platform {

void UseParentConsole();

}  // namespace platform
