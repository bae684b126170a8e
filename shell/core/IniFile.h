#pragma once

// The INI file of the workstation, read and written with the semantics the
// program has always relied on: section and key names match without regard to
// case, a missing file or key reads as the reader's default, the first write
// creates the file, all values are text. Everything else in the file (order
// of sections and keys, unknown keys, comments, blank lines) is kept as it is
// when a key is written.
//
// Every access opens its own object on the path; nothing is cached between
// two objects.

#include <QString>
#include <QList>
#include <QStringList>

#include <utility>

namespace quendal {

class IniFile {
public:
    explicit IniFile(const QString& path);

    const QString& path() const { return m_path; }
    bool exists() const;

    // Sections in file order, as written.
    QStringList sections() const;
    bool hasSection(const QString& section) const;
    // Keys of a section, in file order.
    QStringList keys(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;

    // The value with surrounding blanks removed (and one pair of surrounding
    // quotes), or `def` when the section or key is missing.
    QString readString(const QString& section, const QString& key, const QString& def = {}) const;

    // Writes the key (replacing its value in place, or adding it at the end of
    // its section, or adding the section at the end of the file) and saves.
    // The file is replaced whole (written beside, then renamed): a failed
    // write leaves it as it was. Raises FileError when the file cannot be
    // written, or when it exists but could not be read: it is never written
    // again from an empty reading.
    void writeString(const QString& section, const QString& key, const QString& value);
    // Several keys of one section written, and others removed, in one save:
    // the file gets all of them or none. Raises FileError as writeString does.
    void writeStrings(const QString& section, const QList<std::pair<QString, QString>>& values,
                      const QStringList& removedKeys = {});
    // Removes a key and saves; nothing happens when it is missing. Raises
    // FileError as writeString does.
    void deleteKey(const QString& section, const QString& key);

    // Why the existing file could not be read; empty when it was read (or
    // does not exist). Its keys then read as their defaults.
    const QString& readError() const { return m_readError; }

    // The raw lines of the file (empty when it does not exist).
    const QStringList& lines() const { return m_lines; }

private:
    struct Location {
        int sectionLine = -1; // line of the section header, -1 when absent
        int sectionEnd = -1;  // first line after the section
        int keyLine = -1;     // line of the key, -1 when absent
    };
    Location locate(const QString& section, const QString& key) const;
    void load();
    void setLine(const QString& section, const QString& key, const QString& value);
    void removeLine(const QString& section, const QString& key);
    void checkReadable() const;
    void save();

    QString m_path;
    QStringList m_lines;
    QString m_readError;
    bool m_exists = false;
};

} // namespace quendal
