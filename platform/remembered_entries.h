// What the tool keeps between runs: the last tracker address and the target's serial number.
//
// Kept in a small INI file, the user's own (~/.config/morvane/morvane.ini, or under
// $XDG_CONFIG_HOME) for the program; a default-made object remembers nothing and writes
// nothing, so a dialog built by a test never touches the user's settings. Nothing else is
// kept, and nothing in it is secret.
#pragma once

#include <QString>

namespace platform {

class RememberedEntries {
  public:
    // Remembers nothing: reads give empty texts, writes are dropped.
    RememberedEntries() = default;
    // Reads and writes the given INI file (made when first written).
    explicit RememberedEntries(const QString& iniFile);
    // The user's settings file of the program.
    static RememberedEntries UserSettings();

    bool Keeps() const { return !m_file.isEmpty(); }
    const QString& File() const { return m_file; }

    QString Address() const;  // empty when none was kept
    void SetAddress(const QString& address);
    QString TargetSerial() const;
    void SetTargetSerial(const QString& serial);

  private:
    QString Read(const char* key) const;
    void Write(const char* key, const QString& value);

    QString m_file;
};

}  // namespace platform
