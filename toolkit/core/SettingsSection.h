#pragma once

#include <QString>

namespace quendal {

// One section of the user's settings, as a window sees it: values read by key
// with a default, and written back. The program keeps them in its INI file;
// tests keep them in memory.
class SettingsSection {
public:
    virtual ~SettingsSection() = default;

    virtual QString readString(const QString& key, const QString& def = {}) const = 0;
    // Raises when the value cannot be kept.
    virtual void writeString(const QString& key, const QString& value) = 0;
};

} // namespace quendal
