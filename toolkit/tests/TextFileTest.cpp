/*
 * Tests text decoding with encoding detection, the encoding back into the same bytes, and line
 * splitting. Each case must decode to its text, report its encoding, and encode back to exactly
 * the input bytes.
 */
#include "toolkit/core/TextFile.h"

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal;

TEST(TextFile, DetectsEncodings)
{
    struct Case {
        QByteArray bytes;
        TextEncoding encoding;
        QString text;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF" "\xC3\xA9t\xC3\xA9", TextEncoding::Utf8Bom, QStringLiteral("été")},
        {"\xC3\xA9t\xC3\xA9", TextEncoding::Utf8, QStringLiteral("été")},
        {"\xE9t\xE9 \x80 \x9C", TextEncoding::Windows1252, QStringLiteral("été € œ")},
        {QByteArray("\xFF\xFE\xE9\x00t\x00", 6), TextEncoding::Utf16LE, QStringLiteral("ét")},
        {QByteArray("\xFE\xFF\x00\xE9\x00t", 6), TextEncoding::Utf16BE, QStringLiteral("ét")},
    };
    for (const Case& c : cases) {
        TextEncoding detected;
        EXPECT_EQ(decodeText(c.bytes, &detected), c.text);
        EXPECT_EQ(detected, c.encoding);
        // The round trip must give back the very same bytes, so a BOM found on reading is written
        // again.
        EXPECT_EQ(encodeText(c.text, c.encoding), c.bytes);
    }
    // A character with no Windows-1252 code becomes a question mark.
    EXPECT_EQ(encodeWindows1252(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
}

TEST(TextFile, SplitsLinesAtEveryKindOfEnd)
{
    EXPECT_EQ(splitLines(QStringLiteral("a\r\nb\nc\rd")), (QStringList{"a", "b", "c", "d"}));
    // A final line end adds no empty line, but an empty line before it is kept.
    EXPECT_EQ(splitLines(QStringLiteral("a\r\n\r\n")), (QStringList{"a", ""}));
    EXPECT_EQ(splitLines(QString()), QStringList());
}
