#pragma once

// The text writer of the exchange documents: one element per line, indented
// by one tab per level of depth, lines ended by CR LF, written as UTF-8.
//
// Four primitives append a line each: a start tag (which enters the
// element), an end tag (which leaves it first), an element with its escaped
// value, and a prepared line written unchanged. After each line the counter
// shown to the user ("Trame numéro : %d") goes up by one, and the progress
// display is told, at most once per interval, what was last written.
//
// The bytes gather in a buffer that goes to the output device whenever it
// grows past a few megabytes, and at flush(); without a device they stay in
// the buffer (takeBytes()).

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <functional>

class QIODevice;

namespace quendal::sandre {

// "YYYY-MM-DD"; empty for a null (invalid) date: no day 0 in a document.
QString Date_To_XML(const QDate& aDate);
QString Date_To_XML(const QDateTime& aDate);
// "hh:mm:ss" of the time of day, fractions of a second dropped.
QString Time_To_XML(const QDateTime& aTime);
// The number in general form: 15 significant digits, "." as separator,
// trailing zeros dropped; fixed notation from 0.00001 up to 15 digits before
// the separator, cut to its first 15 characters besides a minus sign (so
// only decimals are cut, and -1E14 keeps its 15 digits); otherwise
// scientific notation, "1.5E-7", written whole. Empty for a number that is
// not finite (callers refuse those before).
QString Float_To_XML(double aFloat);

// The text without the characters XML 1.0 cannot hold (control characters
// other than tab, line feed and carriage return, unpaired surrogates,
// U+FFFE and U+FFFF).
QString xmlCharacters(const QString& text);
// The value as element content: every "&" written "&amp;", then every "<"
// written "&lt;", the ">" of a "]]>" written "&gt;"; characters XML cannot
// hold dropped; nothing else changed (quotes, line breaks, blanks stay).
QString escapeXmlValue(const QString& value);

class XmlLineWriter {
public:
    // What the status bar shows: the last thing written (the line of a tag,
    // the name of a valued element) and "Trame numéro : %d".
    using Progress = std::function<void(const QString& written, const QString& counter)>;

    explicit XmlLineWriter(QIODevice* output = nullptr);

    // The progress display, told at most once per `intervalMs` (0: after
    // every line).
    void setProgress(Progress progress, int intervalMs = 100);

    void WriteXMLStartTag(const QString& aTag);
    void WriteXMLEndTag(const QString& aTag);
    void WriteXMLLine(const QString& aTag, const QString& aValue);
    void WriteXMLLineSpecial(const QString& aValue);
    // An element holding one valued element: its start tag, the child, its
    // end tag (Parametre holding CdParametre...).
    void WriteXMLBlock(const QString& aTag, const QString& aChildTag, const QString& aValue);
    // Bytes put in front of the first line (the byte-order mark).
    void writeRaw(const QByteArray& bytes);

    int indent() const { return m_indent; }
    void setIndent(int indent) { m_indent = indent; }
    // The number shown with the next line ("Cpteur").
    int counter() const { return m_counter; }
    void setCounter(int counter) { m_counter = counter; }
    // Lines written.
    qint64 lines() const { return m_lines; }
    QString counterText() const;
    // What the first panel shows now.
    const QString& lastWritten() const { return m_written; }

    // Writes the buffer to the output device. Raises FileError when the
    // device refuses it.
    void flush();
    // The buffered bytes, taken (without an output device, all of them).
    QByteArray takeBytes();

private:
    void appendIndent();
    void endLine();

    QIODevice* m_output;
    QByteArray m_buffer;
    int m_indent = 0;
    int m_counter = 1;
    qint64 m_lines = 0;
    QString m_written;
    Progress m_progress;
    int m_intervalMs = 100;
    QElapsedTimer m_sinceShown;
};

} // namespace quendal::sandre
