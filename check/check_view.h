// What the check run shows in the window. The dialog implements it; tests record it.
#pragma once

#include <QString>

namespace check {

struct ResultSummary;

class ICheckView {
  public:
    virtual void SetStatusText(const QString& text) = 0;
    // Adds one line to the (sorted) list of stored measurements.
    virtual void AddListLine(const QString& line) = 0;
    // Takes one line equal to the text off the list, and every line off it.
    virtual void RemoveListLine(const QString& line) = 0;
    virtual void ClearList() = 0;
    // Shows the result of a Protocol in the window; a summary without a verdict text hides it.
    virtual void ShowResult(const ResultSummary& summary) = 0;
    // Shows the stand picture loaded by bare file name; a missing file leaves it empty.
    virtual void ShowPicture(const QString& bareFileName) = 0;

  protected:
    ~ICheckView() = default;
};

}  // namespace check
