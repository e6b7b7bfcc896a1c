#pragma once

#include "link/tracker_command.h"

// Sends every command through the main window's socket.
class CMyTrackerCommand : public TrackerApi::CTrackerCommand {
  public:
    CMyTrackerCommand() = default;
    // True unless nothing could be sent.
    bool SendPacket(const void* packet, std::int32_t size) override;
};
