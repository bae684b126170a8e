#pragma once

// One section of the workstation's INI file as a settings section: what a
// window that keeps a choice (the commune picker's "COMMUNE") reads and
// writes through. Every access opens the file afresh.

#include "shell/core/IniFile.h"
#include "toolkit/core/SettingsSection.h"

namespace quendal {

class IniSection : public SettingsSection {
public:
    IniSection(const QString& iniPath, const QString& section) : m_path(iniPath), m_section(section) {}

    QString readString(const QString& key, const QString& def = {}) const override
    {
        return IniFile(m_path).readString(m_section, key, def);
    }
    // Raises FileError when the file cannot be written.
    void writeString(const QString& key, const QString& value) override
    {
        IniFile(m_path).writeString(m_section, key, value);
    }

private:
    QString m_path;
    QString m_section;
};

} // namespace quendal
