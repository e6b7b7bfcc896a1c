// Qt's PostgreSQL driver writes lines of its own to standard error when the lab goes away
// under it ("QPSQLDriver::rollbackTransaction: Database not open", "Unable to free statement:
// no connection to the server"). The push already says what happened, in its own words; the
// driver's lines only repeat it in the driver's. While a QuietLabDriver lives, those lines go
// to the logging category morvane.lab.driver (debug level, shown only when asked for, e.g.
// QT_LOGGING_RULES="morvane.lab.driver.debug=true"); every other message goes where it went.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

namespace records {

// Where the driver's and the server's lines about the connection go (debug level).
Q_DECLARE_LOGGING_CATEGORY(LabDriverCategory)

// Whether a Qt message is the SQL driver's own report of a broken or closed connection.
bool IsLabDriverNoise(const char* category, const QString& message);

class QuietLabDriver {
  public:
    QuietLabDriver();
    ~QuietLabDriver();
    QuietLabDriver(const QuietLabDriver&) = delete;
    QuietLabDriver& operator=(const QuietLabDriver&) = delete;

  private:
    QtMessageHandler m_previous;
};

}  // namespace records
