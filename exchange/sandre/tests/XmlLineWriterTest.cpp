// The text writer of the exchange documents and its encoders, without a
// database.

#include "exchange/sandre/core/XmlLineWriter.h"

#include "toolkit/core/TextFile.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quendal;
using namespace quendal::sandre;

namespace {

// Takes what the writer holds, which empties it, and splits it at "\r\n". Every line ends with
// one, so the split leaves an empty last item, removed here.
QStringList linesOf(XmlLineWriter& w)
{
    const QString text = QString::fromUtf8(w.takeBytes());
    EXPECT_TRUE(text.endsWith(QLatin1String("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

} // namespace

// Float_To_XML keeps at most 15 characters besides a minus sign. The value is rounded to 15
// significant digits, the decimals past 15 characters are cut, and a separator or zeros left at
// the end go. Example: 123456789012.345678 rounds to 123456789012.346 and is cut to
// 123456789012.34. Below 0.00001, or with more than 15 whole digits, the exponent form is written;
// NaN and infinities give an empty string.
TEST(XmlEncoders, Numbers)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {12, "12"},
        {0.5, "0.5"},
        {-3.25, "-3.25"},
        {1234.5678, "1234.5678"},
        {1.0 / 3, "0.3333333333333"},        // 15 characters
        {2.0 / 3, "0.6666666666666"},        // rounded to 15 digits, then cut
        {0, "0"},
        {-0.0, "0"},
        {123456789012.345678, "123456789012.34"},
        // A minus sign is not one of the 15 characters: only decimals are
        // ever cut, a negative number is its positive twin with its sign.
        {-1.0 / 3, "-0.3333333333333"},
        {-1E14, "-100000000000000"},
        {-123456789012345, "-123456789012345"},
        {-123456789012.345678, "-123456789012.34"},
        {-0.00001, "-0.00001"},
        {1E20, "1E20"},
        {-1E20, "-1E20"},
        {99999999999999.9, "99999999999999"},   // the cut leaves no separator last
        {-99999999999999.9, "-99999999999999"},
        {1234567890123.05, "1234567890123"},     // nor a zero after it
        {123456789012345.6, "123456789012346"},  // 15 digits: rounded, whole
        {0.00001, "0.00001"},                // the smallest fixed form
        {0.0000099, "9.9E-6"},
        {1.5E-7, "1.5E-7"},
        {100000000000000, "100000000000000"}, // 15 digits before the separator
        {1E15, "1E15"},
        {-2.5E20, "-2.5E20"},
        {1.23456789012345E-100, "1.23456789012345E-100"}, // an exponent is never cut
        {12.3, "12.3"},
        {0.0123 * 1000, "12.3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Float_To_XML(c.value), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(Float_To_XML(std::numeric_limits<double>::quiet_NaN()), QString());
    EXPECT_EQ(Float_To_XML(std::numeric_limits<double>::infinity()), QString());
}

// Dates are written year-month-day with the year zero-padded to four digits, and a date-time gives
// only its date. Time_To_XML writes whole seconds, dropping milliseconds, and gives "00:00:00" for
// an invalid date-time.
TEST(XmlEncoders, DatesAndTimes)
{
    EXPECT_EQ(Date_To_XML(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
    EXPECT_EQ(Date_To_XML(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59))), QStringLiteral("2023-12-31"));
    EXPECT_EQ(Date_To_XML(QDate(812, 1, 2)), QStringLiteral("0812-01-02"));
    // No day 0 in a document: a missing date is written empty.
    EXPECT_EQ(Date_To_XML(QDate()), QString());
    EXPECT_EQ(Date_To_XML(QDateTime()), QString());
    EXPECT_EQ(Time_To_XML(QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9, 870))), QStringLiteral("14:05:09"));
    EXPECT_EQ(Time_To_XML(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), QStringLiteral("00:00:00"));
    EXPECT_EQ(Time_To_XML(QDateTime()), QStringLiteral("00:00:00"));
}

// escapeXmlValue escapes only "&", "<" and the ">" of "]]>"; quotes and a lone ">" stay, and text
// that already looks escaped is escaped again. Tabs, CR and LF are kept and a surrogate pair stays
// whole, while other control characters, U+FFFE and an unpaired surrogate are dropped.
TEST(XmlEncoders, Escaping)
{
    struct Case {
        QString value;
        QString written;
    };
    const QList<Case> cases = {
        {QStringLiteral("Eau & Boue <2>"), QStringLiteral("Eau &amp; Boue &lt;2>")},
        {QStringLiteral("&lt;"), QStringLiteral("&amp;lt;")},
        {QStringLiteral("a > b \"c\" 'd'"), QStringLiteral("a > b \"c\" 'd'")},
        {QStringLiteral("  deux\r\nlignes\tet tab  "), QStringLiteral("  deux\r\nlignes\tet tab  ")},
        {QStringLiteral("bip") + QChar(0x07) + QStringLiteral("fin") + QChar(0x1B), QStringLiteral("bipfin")},
        {QStringLiteral("x") + QChar(0xFFFE) + QChar(0xD800) + QStringLiteral("y"), QStringLiteral("xy")},
        {QStringLiteral("émoji ") + QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("émoji ") + QString::fromUtf8("\xF0\x9F\x98\x80")},
        {QStringLiteral("a]]>b > ]>"), QStringLiteral("a]]&gt;b > ]>")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escapeXmlValue(c.value), c.written) << c.value.toStdString();
}

// A start tag is written at the current depth, then the depth goes up by one, and an end tag first
// takes one off: after setIndent(1), Scenario gets one tab and PointMesure two, leaving depth 3.
// WriteXMLLine escapes its value, while WriteXMLLineSpecial writes its text unchanged at the
// current depth. A value's own line breaks are kept, so its next line starts unindented.
TEST(XmlLineWriter, DepthIndentationAndLines)
{
    XmlLineWriter w;
    w.WriteXMLLineSpecial(QStringLiteral("<Racine a=\"&\">"));
    w.setIndent(1);
    w.WriteXMLStartTag(QStringLiteral("Scenario"));
    w.WriteXMLLine(QStringLiteral("CodeScenario"), QStringLiteral("FCT_ASSAIN"));
    w.WriteXMLLine(QStringLiteral("Vide"), QString());
    w.WriteXMLStartTag(QStringLiteral("PointMesure"));
    EXPECT_EQ(w.indent(), 3);
    w.WriteXMLLine(QStringLiteral("Commentaires"), QStringLiteral("deux\r\nlignes & <b>"));
    w.WriteXMLLineSpecial(QStringLiteral("<CdIntervenant schemeAgencyID=\"SIRET\">x</CdIntervenant>"));
    w.WriteXMLEndTag(QStringLiteral("PointMesure"));
    EXPECT_EQ(w.indent(), 2);
    w.WriteXMLEndTag(QStringLiteral("Scenario"));
    w.WriteXMLEndTag(QStringLiteral("Racine"));
    EXPECT_EQ(w.indent(), 0);
    EXPECT_EQ(linesOf(w), (QStringList{
                              QStringLiteral("<Racine a=\"&\">"),
                              QStringLiteral("\t<Scenario>"),
                              QStringLiteral("\t\t<CodeScenario>FCT_ASSAIN</CodeScenario>"),
                              QStringLiteral("\t\t<Vide></Vide>"),
                              QStringLiteral("\t\t<PointMesure>"),
                              QStringLiteral("\t\t\t<Commentaires>deux"),
                              QStringLiteral("lignes &amp; &lt;b></Commentaires>"),
                              QStringLiteral("\t\t\t<CdIntervenant schemeAgencyID=\"SIRET\">x</CdIntervenant>"),
                              QStringLiteral("\t\t</PointMesure>"),
                              QStringLiteral("\t</Scenario>"),
                              QStringLiteral("</Racine>"),
                          }));
    EXPECT_EQ(w.lines(), 10); // the value over two lines is one line of the writer
    // An end tag too many leaves the depth below 0: no indentation follows.
    w.WriteXMLEndTag(QStringLiteral("Trop"));
    w.WriteXMLStartTag(QStringLiteral("Apres"));
    EXPECT_EQ(linesOf(w), (QStringList{QStringLiteral("</Trop>"), QStringLiteral("<Apres>")}));
}

// The callback gets the written text and the counter: a tag's whole indented line, a
// WriteXMLLine's element name, or, for a prepared line, the last text again. The counter is the
// number of lines written plus one, 2 after the first, and an interval of 0 tells every line.
TEST(XmlLineWriter, CounterAndProgress)
{
    XmlLineWriter w;
    QStringList shown;
    w.setProgress([&](const QString& written, const QString& counter) { shown << written + QLatin1Char('|') + counter; },
                  0);
    w.setIndent(2);
    w.WriteXMLStartTag(QStringLiteral("PointMesure"));
    w.WriteXMLLine(QStringLiteral("NumeroPointMesure"), QStringLiteral("1"));
    w.WriteXMLLineSpecial(QStringLiteral("<x/>"));
    w.WriteXMLEndTag(QStringLiteral("PointMesure"));
    EXPECT_EQ(shown, (QStringList{
                         QStringLiteral("\t\t<PointMesure>|Trame numéro : 2"),
                         QStringLiteral("NumeroPointMesure|Trame numéro : 3"),
                         QStringLiteral("NumeroPointMesure|Trame numéro : 4"), // a prepared line leaves it
                         QStringLiteral("\t\t</PointMesure>|Trame numéro : 5"),
                     }));
    // After 1,000 lines of a document the counter shows 1001.
    XmlLineWriter document;
    for (int i = 0; i < 1000; ++i)
        document.WriteXMLLine(QStringLiteral("L"), QString::number(i));
    EXPECT_EQ(document.counterText(), QStringLiteral("Trame numéro : 1001"));

    // Told at most once per interval: a long run of lines is shown once.
    XmlLineWriter throttled;
    int calls = 0;
    throttled.setProgress([&](const QString&, const QString&) { ++calls; }, 60000);
    for (int i = 0; i < 5000; ++i)
        throttled.WriteXMLLine(QStringLiteral("L"), QString());
    EXPECT_EQ(calls, 1);
}

// writeRaw passes bytes through as they are, and the value goes out as UTF-8 followed by "\r\n".
// After flush the bytes are on the device, so takeBytes has none.
TEST(XmlLineWriter, BytesGoToTheDeviceAsUtf8)
{
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    XmlLineWriter w(&buffer);
    w.writeRaw(QByteArrayLiteral("\xEF\xBB\xBF"));
    w.WriteXMLLine(QStringLiteral("Nom"), QStringLiteral("Épuration"));
    w.flush();
    EXPECT_EQ(buffer.data(), QByteArray("\xEF\xBB\xBF<Nom>\xC3\x89puration</Nom>\r\n"));
    EXPECT_TRUE(w.takeBytes().isEmpty());
    // A device that refuses the bytes.
    QBuffer closed;
    XmlLineWriter failing(&closed);
    failing.WriteXMLLine(QStringLiteral("Nom"), QStringLiteral("x"));
    EXPECT_THROW(failing.flush(), FileError);
}
