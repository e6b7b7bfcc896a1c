#include "link/my_tracker_command.h"

#include "link/my_socket.h"
#include "platform/main_window.h"

bool CMyTrackerCommand::SendPacket(const void* packet, std::int32_t size) {
    // The encoder holds no socket: every command, from a button or from an answer handler,
    // goes out through the main window's one socket.
    platform::IMainWindow* window = platform::AfxGetMainWnd();
    if (window == nullptr) {
        return false;
    }
    return window->MainSocket().Send(packet, size) > 0;
}
