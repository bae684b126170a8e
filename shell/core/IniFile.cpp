/*
 * Keeps the INI file as a list of text lines and edits that list in place. locate() finds a
 * section header and, inside that section, a key line; every read, write and removal starts from
 * that position. The lines are loaded once, in the constructor. A write changes the list, then
 * save() writes it whole, and the previous lines are restored if the save raises. A read failure
 * is kept in m_readError, and checkReadable() then refuses every later write.
 */
#include "shell/core/IniFile.h"

#include "toolkit/core/TextFile.h"

#include <QFileInfo>

namespace quendal {

namespace {

// "[name]" -> name, or a null string when the line is not a section header.
QString sectionName(const QString& line)
{
    const QString t = line.trimmed();
    // The size guard keeps a lone "[" from counting as a header; "[ Path ]" gives "Path".
    if (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return QString();
}

bool isComment(const QString& line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}

// The key of a "key=value" line, or a null string.
QString keyName(const QString& line)
{
    if (isComment(line))
        return QString();
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // -1 means there is no '=' at all; 0 means the line starts with '=' and so has no key.
    if (eq <= 0)
        return QString();
    return line.left(eq).trimmed();
}

QString valueOf(const QString& line)
{
    // Called only on lines that keyName accepted, so an '=' is present. One pair of matching
    // quotes is removed: "'abc'" gives abc, while "'abc" is kept as it is.
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2
        && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
            || (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

IniFile::IniFile(const QString& path) : m_path(path)
{
    load();
}

void IniFile::load()
{
    m_lines.clear();
    m_readError.clear();
    // m_exists decides whether writeStrings must save unchanged lines, so that the first write
    // creates a missing file.
    m_exists = QFileInfo::exists(m_path);
    if (!m_exists)
        return;
    try {
        m_lines = readTextFile(m_path).lines;
    } catch (const FileError& e) {
        // An unreadable file reads as an empty one: every key is its default.
        // It is not written again (save() refuses): its content would be lost.
        m_lines.clear();
        m_readError = e.message();
    }
}

bool IniFile::exists() const
{
    return m_exists;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const QString& l : m_lines) {
        const QString s = sectionName(l);
        if (!s.isNull())
            out.append(s);
    }
    return out;
}

bool IniFile::hasSection(const QString& section) const
{
    return locate(section, QString()).sectionLine >= 0;
}

// Only the first section with a matching name is searched, because the next header ends the scan;
// later sections of the same name are ignored. Within the section, the first matching key wins.
// For example, with ["[A]","x=1","[B]"], locate("a","X") gives sectionLine 0, keyLine 1 and
// sectionEnd 2.
IniFile::Location IniFile::locate(const QString& section, const QString& key) const
{
    Location loc;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString s = sectionName(m_lines[i]);
        if (!s.isNull()) {
            if (loc.sectionLine >= 0) {
                loc.sectionEnd = i;
                return loc;
            }
            if (s.compare(section, Qt::CaseInsensitive) == 0)
                loc.sectionLine = i;
            continue;
        }
        // An empty key never matches, which is how hasSection and keys ask for the section alone.
        if (loc.sectionLine >= 0 && loc.keyLine < 0 && !key.isEmpty()
            && keyName(m_lines[i]).compare(key, Qt::CaseInsensitive) == 0)
            loc.keyLine = i;
    }
    if (loc.sectionLine >= 0)
        loc.sectionEnd = int(m_lines.size());
    return loc;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    const Location loc = locate(section, QString());
    if (loc.sectionLine < 0)
        return out;
    for (int i = loc.sectionLine + 1; i < loc.sectionEnd; ++i) {
        const QString k = keyName(m_lines[i]);
        if (!k.isEmpty())
            out.append(k);
    }
    return out;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return locate(section, key).keyLine >= 0;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Location loc = locate(section, key);
    if (loc.keyLine < 0)
        return def;
    return valueOf(m_lines[loc.keyLine]);
}

void IniFile::setLine(const QString& section, const QString& key, const QString& value)
{
    // A value is one line: line breaks would corrupt the file.
    QString v = value;
    // "\r\n" becomes two spaces.
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString line = key + QLatin1Char('=') + v;
    const Location loc = locate(section, key);
    // The whole line is rebuilt as key=value. The key takes the caller's case, and any original
    // spacing or quotes are lost, but the line keeps its position.
    if (loc.keyLine >= 0) {
        m_lines[loc.keyLine] = line;
    } else if (loc.sectionLine >= 0) {
        // After the section's last non-blank line.
        int at = loc.sectionEnd;
        // Trailing blank lines are skipped. For example, ["[A]","x=1","","[B]"] gives sectionEnd
        // 3, at becomes 2, and the blank line stays before "[B]".
        while (at > loc.sectionLine + 1 && m_lines[at - 1].trimmed().isEmpty())
            --at;
        m_lines.insert(at, line);
    } else {
        // A new section is appended at the end of the file, with no blank line before it.
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(line);
    }
}

void IniFile::removeLine(const QString& section, const QString& key)
{
    const Location loc = locate(section, key);
    // Only the first matching line is removed; any duplicate key lines stay.
    if (loc.keyLine >= 0)
        m_lines.removeAt(loc.keyLine);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    writeStrings(section, {{key, value}});
}

void IniFile::writeStrings(const QString& section, const QList<std::pair<QString, QString>>& values,
                           const QStringList& removedKeys)
{
    // Refused before any line changes, so the list still matches the file.
    checkReadable();
    const QStringList before = m_lines;
    for (const auto& [key, value] : values)
        setLine(section, key, value);
    for (const QString& key : removedKeys)
        removeLine(section, key);
    // An existing file with no change is not rewritten. A missing file is written even with no
    // change, which creates it.
    if (m_lines == before && m_exists)
        return;
    try {
        save();
    } catch (...) {
        m_lines = before; // the file was left as it was
        throw;
    }
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    checkReadable();
    // The early return keeps a missing file from being created just to remove a key it cannot
    // contain.
    if (locate(section, key).keyLine < 0)
        return;
    writeStrings(section, {}, {key});
}

void IniFile::checkReadable() const
{
    if (!m_readError.isEmpty())
        throw FileError(QStringLiteral("Le fichier %1 n'a pas pu être lu ; il n'est pas modifié. %2")
                            .arg(m_path, m_readError));
}

void IniFile::save()
{
    checkReadable();
    writeTextFile(m_path, m_lines, TextEncoding::Utf8);
    // Set only after writeTextFile returned; if that call raises, the flag is left as it was.
    m_exists = true;
}

} // namespace quendal
