// DejaVu Sans, the font the dialog and the certificate are drawn in. Linux has it from the
// system (fonts-dejavu-core); Windows has none of its own, so the Windows programs carry
// Debian's copy and make it known here. Needs the Gui application object.
#pragma once

namespace platform {

// Makes the family "DejaVu Sans" (regular and bold) available; once per process.
void EnsureDejaVuSans();

}  // namespace platform
