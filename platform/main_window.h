// The main-window accessor. The link objects (both encoders, the socket's receive handler)
// and every answer handler reach the dialog through it instead of holding a pointer; the
// dialog registers itself before it runs and unregisters when it is destroyed.
//
// The interface names only what the link needs, by forward declaration, so link/ depends
// on platform/ and on nothing above it.
#pragma once

class CMySocket;
class QString;
namespace TrackerApi {
class CTrackerReceive;
}

namespace platform {

class IMainWindow {
  public:
    virtual CMySocket& MainSocket() = 0;
    virtual TrackerApi::CTrackerReceive& MainReceiver() = 0;
    // The server closed the connection or the socket failed: the operator must be told and
    // the dialog must return to Not connected.
    virtual void OnConnectionLost(const QString& reason) = 0;
    // Something the operator should read although the connection stays (for example a packet
    // that was too large and is being skipped).
    virtual void OnLinkNotice(const QString& text) = 0;

  protected:
    ~IMainWindow() = default;
};

// The registered main window, or nullptr when none is registered.
IMainWindow* AfxGetMainWnd();
void SetMainWnd(IMainWindow* window);

}  // namespace platform
