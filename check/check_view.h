// What the check run shows in the window. The dialog implements it; tests record it.
#pragma once

#include <QString>

namespace check {

class ICheckView {
  public:
    virtual void SetStatusText(const QString& text) = 0;
    // Adds one line to the (sorted) list of stored measurements.
    virtual void AddListLine(const QString& line) = 0;
    // Shows the stand picture loaded by bare file name; a missing file leaves it empty.
    virtual void ShowPicture(const QString& bareFileName) = 0;

  protected:
    ~ICheckView() = default;
};

}  // namespace check
