/*
 * Converts between bytes and text for whole files handled as lists of lines. decodeText chooses
 * the encoding from a byte-order mark, or from whether the bytes are valid UTF-8, and reports its
 * choice. readTextFile splits the decoded text into lines and keeps that encoding, so
 * writeTextFile can join the lines with CR LF and encode them the same way. Writing goes through
 * system::SaveFile. Windows-1252 is handled by a table for bytes 0x80 to 0x9F; every other byte
 * maps to the code point of the same value. Failures raise FileError carrying the path and the
 * device's error text.
 */
#include "toolkit/core/TextFile.h"

#include "platform/system/SaveFile.h"

#include <QFile>
#include <QStringDecoder>

namespace quendal {

namespace {

// Windows-1252 characters of bytes 0x80 to 0x9F (0 where the code page has none).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Bytes are compared as unsigned so marks of 0x80 and above match; an array shorter than the
// prefix, including an empty one, never matches.
bool startsWith(const QByteArray& b, std::initializer_list<unsigned char> prefix)
{
    if (b.size() < qsizetype(prefix.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char c : prefix)
        if (static_cast<unsigned char>(b[i++]) != c)
            return false;
    return true;
}

} // namespace

// Never fails: each byte gives exactly one character, so the result has as many characters as
// there are input bytes.
QString decodeWindows1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // A byte in 0x80 to 0x9F whose table entry is zero falls through to the else branch and
        // becomes the code point of the same value, like every byte outside that range.
        if (c >= 0x80 && c <= 0x9F && kCp1252High[c - 0x80] != 0)
            out.append(QChar(kCp1252High[c - 0x80]));
        else
            out.append(QChar(c));
    }
    return out;
}

QByteArray encodeWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar qc : text) {
        const char16_t u = qc.unicode();
        // ASCII and 0xA0 to 0xFF are written as themselves; everything else is looked up in the
        // table, and a character found nowhere becomes '?'. Each UTF-16 unit is handled alone, so
        // a character outside the BMP gives two '?'.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i) {
            if (kCp1252High[i] == u && u != 0) {
                mapped = char(0x80 + i);
                break;
            }
        }
        out.append(mapped);
    }
    return out;
}

QString decodeText(const QByteArray& bytes, TextEncoding* detected)
{
    TextEncoding enc;
    QString text;
    // The UTF-8 mark is checked first, then the two UTF-16 marks; the mark is cut off with mid, so
    // it never reaches the text.
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        enc = TextEncoding::Utf8Bom;
        text = QString::fromUtf8(bytes.mid(3));
    } else if (startsWith(bytes, {0xFF, 0xFE})) {
        enc = TextEncoding::Utf16LE;
        QStringDecoder dec(QStringDecoder::Utf16LE);
        text = dec(bytes.mid(2));
    } else if (startsWith(bytes, {0xFE, 0xFF})) {
        enc = TextEncoding::Utf16BE;
        QStringDecoder dec(QStringDecoder::Utf16BE);
        text = dec(bytes.mid(2));
    } else {
        // Without a mark the bytes are decoded as UTF-8, and a single invalid sequence (for
        // example a lone 0xE9) switches the whole file to Windows-1252. Pure ASCII and empty input
        // are valid UTF-8 and are reported as Utf8.
        QStringDecoder dec(QStringDecoder::Utf8);
        text = dec(bytes);
        if (dec.hasError()) {
            enc = TextEncoding::Windows1252;
            text = decodeWindows1252(bytes);
        } else {
            enc = TextEncoding::Utf8;
        }
    }
    if (detected)
        *detected = enc;
    return text;
}

QByteArray encodeText(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return text.toUtf8();
    // The mark is written ahead of the text so that decodeText detects the same encoding on the
    // next read.
    case TextEncoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16LE: {
        QStringEncoder enc(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(enc(text));
    }
    case TextEncoding::Utf16BE: {
        QStringEncoder enc(QStringEncoder::Utf16BE);
        return QByteArray("\xFE\xFF") + QByteArray(enc(text));
    }
    case TextEncoding::Windows1252: return encodeWindows1252(text);
    }
    // Reached only for a value outside the enumerators.
    return text.toUtf8();
}

// Example "a\r\nb\n\nc\r": CR at 1 gives "a" and the LF is skipped; LF at 4 gives "b"; LF at 5
// gives ""; CR at 7 gives "c", and start then equals n, so no empty line is added. An empty text
// gives an empty list.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            // CR LF counts as one line end, but CR CR is two.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

TextLines readTextFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Impossible de lire le fichier %1 : %2").arg(path, f.errorString()));
    TextLines out;
    // The detected encoding is stored beside the lines so they can be written back in it.
    out.lines = splitLines(decodeText(f.readAll(), &out.encoding));
    return out;
}

void writeTextFile(const QString& path, const QStringList& lines, TextEncoding encoding)
{
    writeTextFile(path, lines, encoding, {});
}

bool isCrLfUtf8(const QByteArray& bytes)
{
    // An empty file is what writing no lines produces.
    if (bytes.isEmpty())
        return true;
    // writeTextFile ends every line, the last one included, with CR LF, and it never writes the
    // UTF-8 mark for Utf8.
    if (!bytes.endsWith("\r\n") || startsWith(bytes, {0xEF, 0xBB, 0xBF}) || !bytes.isValidUtf8())
        return false;
    // Every CR must be followed by LF; the search resumes past the pair. With "a\r\r\n", the first
    // CR is followed by CR, so the result is false.
    for (qsizetype i = bytes.indexOf('\r'); i >= 0; i = bytes.indexOf('\r', i + 2))
        if (i + 1 >= bytes.size() || bytes[i + 1] != '\n')
            return false;
    // Every LF must follow a CR; "a\n" fails here.
    for (qsizetype i = bytes.indexOf('\n'); i >= 0; i = bytes.indexOf('\n', i + 1))
        if (i == 0 || bytes[i - 1] != '\r')
            return false;
    return true;
}

void writeTextFile(const QString& path, const QStringList& lines, TextEncoding encoding, const QByteArray& rest)
{
    QString text;
    for (const QString& l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    // rest is appended after encoding, unchanged; with no lines, only rest is written.
    const QByteArray bytes = encodeText(text, encoding) + rest;
    // Written beside and renamed over the file once whole.
    system::SaveFile f(path);
    // A short write, like a failed open or commit, raises FileError.
    if (!f.open() || f.write(bytes) != bytes.size() || !f.commit())
        throw FileError(QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(path, f.errorString()));
}

} // namespace quendal
