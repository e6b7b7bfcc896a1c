#include "platform/remembered_entries.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace platform {
namespace {
constexpr char kAddressKey[] = "tracker/address";
constexpr char kTargetSerialKey[] = "target/serial";
constexpr char kLabConnInfoKey[] = "lab/conninfo";
constexpr char kLongestIntervalKey[] = "lab/longest_interval_months";
constexpr int kDefaultLongestIntervalMonths = 12;
}  // namespace

RememberedEntries::RememberedEntries(const QString& iniFile) : m_file(iniFile) {}

RememberedEntries RememberedEntries::UserSettings() {
    const QSettings user(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("morvane"),
                         QStringLiteral("morvane"));
    return RememberedEntries(user.fileName());
}

QString RememberedEntries::Unreadable() const {
    if (!Keeps()) {
        return {};
    }
    // QSettings reads a file it cannot open as an empty one, without a word.
    const QFileInfo info(m_file);
    if (!info.exists()) {
        return {};
    }
    if (info.isDir()) {
        return m_file + QStringLiteral(" cannot be read: it is a folder");
    }
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly)) {
        return m_file + QStringLiteral(" cannot be read: ") + file.errorString();
    }
    return {};
}

QString RememberedEntries::Address() const {
    return Read(kAddressKey);
}

void RememberedEntries::SetAddress(const QString& address) {
    Write(kAddressKey, address);
}

QString RememberedEntries::TargetSerial() const {
    return Read(kTargetSerialKey);
}

void RememberedEntries::SetTargetSerial(const QString& serial) {
    Write(kTargetSerialKey, serial);
}

QString RememberedEntries::LabConnInfo() const {
    return Read(kLabConnInfoKey).trimmed();
}

int RememberedEntries::LongestIntervalMonths() const {
    bool isNumber = false;
    const int months = Read(kLongestIntervalKey).trimmed().toInt(&isNumber);
    return isNumber && months >= 1 && months <= 120 ? months : kDefaultLongestIntervalMonths;
}

void RememberedEntries::SetLabConnInfo(const QString& conninfo) {
    Write(kLabConnInfoKey, conninfo);
}

RememberedEntries::JudgementTexts RememberedEntries::Judgement() const {
    JudgementTexts texts{Read("judgement/rule"), Read("judgement/reflector_centring_mm"),
                         Read("judgement/target_stability_mm"), QString(), Unreadable()};
    if (!Keeps() || !texts.unreadable.isEmpty()) {
        return texts;
    }
    QSettings settings(m_file, QSettings::IniFormat);
    const QString group = QStringLiteral("judgement");
    for (const QString& other : settings.childGroups()) {
        if (other != group && other.compare(group, Qt::CaseInsensitive) == 0) {
            texts.stray = QLatin1Char('[') + other + QLatin1Char(']');
            return texts;
        }
    }
    settings.beginGroup(group);
    for (const QString& key : settings.childKeys()) {
        if (key != QLatin1String("rule") && key != QLatin1String("reflector_centring_mm") &&
            key != QLatin1String("target_stability_mm")) {
            texts.stray = key;
            break;
        }
    }
    return texts;
}

QString RememberedEntries::Read(const char* key) const {
    if (!Keeps()) {
        return {};
    }
    const QSettings settings(m_file, QSettings::IniFormat);
    const QVariant value = settings.value(QLatin1String(key));
    // An unquoted comma makes a list of the text: it is read back as written, so that a
    // decimal comma is refused where the value is read rather than lost here.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QLatin1Char(','));
    }
    return value.toString();
}

void RememberedEntries::Write(const char* key, const QString& value) {
    if (!Keeps() || !Unreadable().isEmpty()) {
        return;
    }
    QSettings settings(m_file, QSettings::IniFormat);
    if (settings.value(QLatin1String(key)).toString() != value) {
        settings.setValue(QLatin1String(key), value);
    }
}

}  // namespace platform
