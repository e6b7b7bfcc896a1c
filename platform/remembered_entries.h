// What the tool keeps between runs: the last tracker address and the target's serial number;
// and settings the lab writes: the lab database's connection string, the judgement's rule and
// budget terms.
//
// Kept in a small INI file, the user's own (~/.config/morvane/morvane.ini, or under
// $XDG_CONFIG_HOME) for the program; a default-made object remembers nothing and writes
// nothing, so a dialog built by a test never touches the user's settings. Nothing in it is
// secret: the lab's password is never kept here (a connection string with one is refused
// where it is used), libpq reads it from ~/.pgpass.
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
    // Why the file is there but cannot be read (a folder at its path, no permission to read
    // it), naming it; empty when it is read or is not there (a missing file holds nothing, so
    // every setting is its default). A file that cannot be read is never written over either:
    // what it holds would be lost.
    QString Unreadable() const;

    QString Address() const;  // empty when none was kept
    void SetAddress(const QString& address);
    QString TargetSerial() const;
    void SetTargetSerial(const QString& serial);
    // [lab] conninfo: the lab database's libpq connection string; empty when none is set.
    // The program only reads it (the operator writes it, or SetLabConnInfo does).
    QString LabConnInfo() const;
    void SetLabConnInfo(const QString& conninfo);
    // [judgement] rule, reflector_centring_mm, target_stability_mm: the lab's decision rule
    // and budget terms as written (check/judgement_settings.h reads them); empty when unset.
    // Only read: the lab writes them.
    struct JudgementTexts {
        QString rule, reflectorCentringMm, targetStabilityMm;
        // A key of the group that is none of these three, or the group spelt in other
        // letters ("[Judgement]"), as written; empty when there is none. A misspelt key
        // would otherwise leave its setting out unseen.
        QString stray;
        // Unreadable(): the settings are not known, so none may be taken for its default.
        QString unreadable;
    };
    JudgementTexts Judgement() const;
    // [lab] longest_interval_months: the longest a tracker may go between checks, for the next
    // check due (1 to 120; 12 when unset or out of range). Written by the operator.
    int LongestIntervalMonths() const;

  private:
    QString Read(const char* key) const;
    void Write(const char* key, const QString& value);

    QString m_file;
};

}  // namespace platform
