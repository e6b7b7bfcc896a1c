#include "platform/main_window.h"

namespace platform {
namespace {
IMainWindow* g_mainWindow = nullptr;
}  // namespace

IMainWindow* AfxGetMainWnd() {
    return g_mainWindow;
}

void SetMainWnd(IMainWindow* window) {
    g_mainWindow = window;
}

}  // namespace platform
