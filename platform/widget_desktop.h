// The real desktop of a program with windows: message boxes and questions as modal boxes on
// the dialog, the system's beep where no tone can be played. Qt Widgets lives here, not in the
// desktop layer that the link and the check run use.
#pragma once

namespace platform {

// Makes the boxes the real desktop (SetRealDesktop); once, after the QApplication exists.
void UseWidgetDesktop();

}  // namespace platform
