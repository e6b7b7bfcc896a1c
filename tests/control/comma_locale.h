// CommaLocale: while it lives, both the C library and Qt's default locale write a decimal
// comma (German), as on an operator's desk in Germany. The C library locale is built with
// localedef into a temporary directory when the system has none installed.
#pragma once

#include <QLocale>
#include <QString>
#include <string>

class CommaLocale {
  public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // True when the C library formats 0.5 as "0,5".
    bool Active() const;
    // Why the locale could not be made, when it is not active.
    QString Reason() const { return m_reason; }

  private:
    std::string m_previousC;
    QLocale m_previousQt;
    QString m_reason;
};
