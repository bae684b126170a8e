/*
 * Writes exchange documents line by line into a byte buffer and converts values to their document
 * text. Each write method appends the indentation, the UTF-8 tag text and CR LF. endLine counts
 * the line, calls the progress display at most once per interval using m_sinceShown, and flushes
 * past kFlushSize. m_indent is shared by start and end tags, so each start tag needs its matching
 * end tag to keep later lines at the right depth.
 */
#include "exchange/sandre/core/XmlLineWriter.h"

#include "toolkit/core/TextFile.h"

#include <QIODevice>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quendal::sandre {

namespace {

// The buffer goes to the device once it holds this much.
constexpr qsizetype kFlushSize = 4 * 1024 * 1024;

bool isXmlChar(char32_t c)
{
    // The Char production of XML 1.0, taken on code points.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// True when the value can be written as it stands.
bool plainValue(QStringView value)
{
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        // Cautious test: '>', every control character (tab, CR and LF included), every surrogate
        // and U+FFFE/U+FFFF all send the value down the full escaping path, which then keeps what
        // XML allows.
        if (u == u'&' || u == u'<' || u == u'>' || u < 0x20 || (u >= 0xD800 && u <= 0xDFFF) || u >= 0xFFFE)
            return false;
    }
    return true;
}

void appendUtf8(QByteArray& out, QStringView text)
{
    const qsizetype old = out.size();
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    // Pure ASCII is copied byte by byte after one resize; any other text goes through toUtf8.
    if (ascii) {
        out.resize(old + text.size());
        char* p = out.data() + old;
        for (const QChar c : text)
            *p++ = char(c.unicode());
        return;
    }
    out.append(text.toUtf8());
}

} // namespace

QString Date_To_XML(const QDate& aDate)
{
    if (!aDate.isValid())
        return QString();
    return QString::asprintf("%04d-%02d-%02d", aDate.year(), aDate.month(), aDate.day());
}

QString Date_To_XML(const QDateTime& aDate)
{
    return aDate.isValid() ? Date_To_XML(aDate.date()) : QString();
}

QString Time_To_XML(const QDateTime& aTime)
{
    // An invalid value gives "00:00:00".
    const QTime t = aTime.isValid() ? aTime.time() : QTime(0, 0);
    return QString::asprintf("%02d:%02d:%02d", t.hour(), t.minute(), t.second());
}

QString Float_To_XML(double aFloat)
{
    if (!std::isfinite(aFloat))
        return QString();
    // Also catches -0.0, which compares equal to 0, so it is written "0".
    if (aFloat == 0)
        return QStringLiteral("0");
    // 15 significant digits: d.dddddddddddddde±x
    char text[64];
    // "%.14e" gives one digit before the point and 14 after, so 15 significant digits, already
    // rounded. 1234.5 becomes "1.23450000000000e+03".
    std::snprintf(text, sizeof text, "%.14e", aFloat);
    const bool negative = text[0] == '-';
    const char* p = text + (negative ? 1 : 0);
    QByteArray digits;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits.append(*p);
    // p points at 'e', so atoi reads "+03" as 3.
    const int exponent = std::atoi(p + 1);
    // "123450000000000" becomes "12345". At least one digit is kept.
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    const QByteArray sign = negative ? QByteArrayLiteral("-") : QByteArray();
    QByteArray out;
    // 1.5e-7 has exponent -7, so it gives "1.5E-7"; 1e15 gives "1E15".
    if (exponent >= 15 || exponent < -5) {
        out.append(digits.at(0));
        if (digits.size() > 1)
            out.append('.').append(digits.mid(1));
        out.append('E').append(QByteArray::number(exponent));
        return QString::fromLatin1(sign + out); // an exponent is never cut
    }
    // 1234.5: whole is 4, so the result is "1234.5". 1e14: the single digit gets 14 zeros added.
    if (exponent >= 0) {
        const int whole = exponent + 1;
        if (digits.size() <= whole) {
            out.append(digits).append(QByteArray(whole - digits.size(), '0'));
        } else {
            out.append(digits.left(whole)).append('.').append(digits.mid(whole));
        }
    } else {
        // 0.00123 has exponent -3, so "0." is followed by two zeros and "123".
        out.append("0.").append(QByteArray(-exponent - 1, '0')).append(digits);
    }
    // 15 characters besides the sign: the whole part (15 digits at most)
    // stays whole, only decimals go; none left, no separator.
    out.truncate(15);
    // Zeros are stripped only when a separator remains, so "100" keeps its zeros. A bare "." left
    // by the cut is dropped.
    if (out.contains('.')) {
        while (out.endsWith('0'))
            out.chop(1);
        if (out.endsWith('.'))
            out.chop(1);
    }
    return QString::fromLatin1(sign + out);
}

QString xmlCharacters(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid surrogate pair is copied whole; a lone surrogate is dropped, like any other
        // character that isXmlChar refuses.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c).append(text.at(i + 1));
            ++i;
        } else if (!c.isSurrogate() && isXmlChar(c.unicode())) {
            out.append(c);
        }
    }
    return out;
}

QString escapeXmlValue(const QString& value)
{
    // Values with nothing to change are returned as they are.
    if (plainValue(value))
        return value;
    // Characters XML cannot hold are dropped before escaping.
    const QString text = xmlCharacters(value);
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&')
            out.append(QLatin1String("&amp;"));
        else if (c == u'<')
            out.append(QLatin1String("&lt;"));
        else if (c == u'>' && i >= 2 && text.at(i - 1) == u']' && text.at(i - 2) == u']')
            out.append(QLatin1String("&gt;")); // "]]>" may not stand in content
        else
            out.append(c);
    }
    return out;
}

XmlLineWriter::XmlLineWriter(QIODevice* output) : m_output(output) {}

void XmlLineWriter::setProgress(Progress progress, int intervalMs)
{
    m_progress = std::move(progress);
    m_intervalMs = intervalMs;
    // Invalidated so that the first line after this call reports at once.
    m_sinceShown.invalidate();
}

void XmlLineWriter::appendIndent()
{
    // A negative depth, from more end tags than start tags, writes no tabs.
    if (m_indent > 0)
        m_buffer.append(qsizetype(m_indent), '\t');
}

void XmlLineWriter::endLine()
{
    m_buffer.append("\r\n", 2);
    ++m_counter;
    ++m_lines;
    // Reports after the counter has gone up. Calls between reports are skipped, not queued.
    if (m_progress && (!m_sinceShown.isValid() || m_sinceShown.elapsed() >= m_intervalMs)) {
        m_progress(m_written, counterText());
        m_sinceShown.start();
    }
    // Without a device the buffer keeps growing until takeBytes.
    if (m_output && m_buffer.size() >= kFlushSize)
        flush();
}

void XmlLineWriter::WriteXMLStartTag(const QString& aTag)
{
    appendIndent();
    m_buffer.append('<');
    appendUtf8(m_buffer, aTag);
    m_buffer.append('>');
    // The display text is built only when someone shows it. It uses the depth before entering,
    // clamped at 0.
    if (m_progress)
        m_written = QString(qMax(m_indent, 0), QLatin1Char('\t')) + QLatin1Char('<') + aTag + QLatin1Char('>');
    endLine();
    // Raised after the line, so the tag stands at its parent's depth and its children one deeper.
    ++m_indent;
}

void XmlLineWriter::WriteXMLEndTag(const QString& aTag)
{
    // Lowered first, so the end tag lines up with its start tag.
    --m_indent;
    appendIndent();
    m_buffer.append("</", 2);
    appendUtf8(m_buffer, aTag);
    m_buffer.append('>');
    if (m_progress)
        m_written = QString(qMax(m_indent, 0), QLatin1Char('\t')) + QLatin1String("</") + aTag + QLatin1Char('>');
    endLine();
}

void XmlLineWriter::WriteXMLLine(const QString& aTag, const QString& aValue)
{
    appendIndent();
    m_buffer.append('<');
    appendUtf8(m_buffer, aTag);
    m_buffer.append('>');
    // Only the value is escaped; tag names are written as given. m_written here is just the tag
    // name.
    appendUtf8(m_buffer, escapeXmlValue(aValue));
    m_buffer.append("</", 2);
    appendUtf8(m_buffer, aTag);
    m_buffer.append('>');
    m_written = aTag;
    endLine();
}

void XmlLineWriter::WriteXMLLineSpecial(const QString& aValue)
{
    appendIndent();
    // The text is written unescaped, so the caller must give well-formed XML; it is still indented
    // and counted as a line.
    appendUtf8(m_buffer, aValue);
    endLine();
}

void XmlLineWriter::WriteXMLBlock(const QString& aTag, const QString& aChildTag, const QString& aValue)
{
    WriteXMLStartTag(aTag);
    WriteXMLLine(aChildTag, aValue);
    WriteXMLEndTag(aTag);
}

void XmlLineWriter::writeRaw(const QByteArray& bytes)
{
    // No indent and no line end, and it is not counted as a line.
    m_buffer.append(bytes);
}

QString XmlLineWriter::counterText() const
{
    return QStringLiteral("Trame numéro : %1").arg(m_counter);
}

void XmlLineWriter::flush()
{
    if (!m_output || m_buffer.isEmpty())
        return;
    // A short write counts as a failure. The buffer is left as it was when FileError is raised.
    if (m_output->write(m_buffer) != m_buffer.size())
        throw FileError(QStringLiteral("Impossible d'écrire le fichier d'exportation : %1").arg(m_output->errorString()));
    // resize(0) empties the buffer without releasing its memory.
    m_buffer.resize(0); // the capacity is kept for what follows
}

QByteArray XmlLineWriter::takeBytes()
{
    QByteArray out;
    // The swap leaves the writer with an empty buffer. With a device, only the bytes since the
    // last flush come back.
    out.swap(m_buffer);
    return out;
}

} // namespace quendal::sandre
