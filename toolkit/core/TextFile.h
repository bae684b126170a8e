#pragma once

// Reading and writing whole text files as lists of lines, with the encoding
// kept: what was read as UTF-8, UTF-16 or Windows-1252 is written back the
// same way. Lines are written with CR LF ends.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace quendal {

class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

enum class TextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1252 };

struct TextLines {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Utf8;
};

// Decodes bytes: a byte-order mark decides; without one, valid UTF-8 is
// UTF-8 and anything else Windows-1252 (the code page of older files).
QString decodeText(const QByteArray& bytes, TextEncoding* detected = nullptr);
QByteArray encodeText(const QString& text, TextEncoding encoding);

QString decodeWindows1252(const QByteArray& bytes);
// Characters outside Windows-1252 become '?'.
QByteArray encodeWindows1252(const QString& text);

// Splits at CR LF, LF or CR; a final line end makes no empty last line.
QStringList splitLines(const QString& text);

// Raise FileError when the file cannot be read or written.
TextLines readTextFile(const QString& path);
void writeTextFile(const QString& path, const QStringList& lines, TextEncoding encoding);
// The same, followed by `rest`: bytes already in that encoding, written as
// they are.
void writeTextFile(const QString& path, const QStringList& lines, TextEncoding encoding, const QByteArray& rest);

// True when the bytes are what writing their lines as UTF-8 would make: valid
// UTF-8 without a byte-order mark, every line ended by CR LF (or empty).
bool isCrLfUtf8(const QByteArray& bytes);

} // namespace quendal
