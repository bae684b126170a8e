// Stylesheets: text output, EXSLT, local documents, and what a sheet may not
// do (network, writes, scripts), and its failures.

#include "platform/xml/Stylesheet.h"

#include "platform/testsupport/LoopbackListener.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendal::xml;
using quendal::testsupport::LoopbackListener;

namespace {

void write(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The output is declared as ISO-8859-1 text, yet the result must still come back in UTF-8. That is
// why the tests decode it with fromUtf8.
QByteArray sheet(const QByteArray& body, const QByteArray& prolog = {}, const QByteArray& namespaces = {})
{
    return prolog
        + "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" " + namespaces
        + ">\n<xsl:output method=\"text\" encoding=\"ISO-8859-1\"/>\n" + body + "\n</xsl:stylesheet>\n";
}

const Document& input()
{
    // Built once and shared by every test in this file. The é in "é1" checks that non-ASCII text
    // survives the transformation.
    static const Document doc = Document::fromMemory("<R><V>é1</V><V>2</V></R>");
    return doc;
}

// The sheet's text applied to input(), from a file in `dir`.
QString run(const QTemporaryDir& dir, const QByteArray& text)
{
    // The sheet is written to a file so that document() and xsl:include resolve relative to the
    // test folder. Entities::InternalOnly lets a sheet declare internal entities such as &end;.
    const QString path = dir.filePath(QStringLiteral("sheet.xsl"));
    write(path, text);
    return QString::fromUtf8(Stylesheet::compile(Document::fromFile(path, Entities::InternalOnly)).apply(input()));
}

} // namespace

TEST(StylesheetTest, TextOutputInUtf8WithExsltAndLocalDocuments)
{
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("codes.xml")), "<codes><c>E1</c><c>E2</c></codes>");
    const QByteArray body =
        "<xsl:template match=\"/\">"
        "<xsl:for-each select=\"R/V\"><xsl:value-of select=\".\"/>#</xsl:for-each>"
        "<xsl:value-of select=\"count(str:tokenize('a b c', ' '))\"/>"
        "<xsl:for-each select=\"document('codes.xml')/codes/c\">/<xsl:value-of select=\".\"/></xsl:for-each>"
        "&end;</xsl:template>";
    // Each V is followed by '#', giving "é1#2#". Tokenising "a b c" gives 3 tokens. Each c of
    // codes.xml adds "/E1" and "/E2". The internal entity end adds "!".
    EXPECT_EQ(run(dir, sheet(body, "<!DOCTYPE xsl:stylesheet [<!ENTITY end \"!\">]>\n",
                             "xmlns:str=\"http://exslt.org/strings\" extension-element-prefixes=\"str\"")),
              QStringLiteral("é1#2#3/E1/E2!"));
}

TEST(StylesheetTest, NothingFromTheNetworkAndNothingWritten)
{
    LoopbackListener listener;
    QTemporaryDir dir;
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(listener.port()) + "/doc.xml";
    const QString written = dir.filePath(QStringLiteral("written.txt"));

    struct Case {
        const char* what;
        QByteArray text;
    };
    const Case cases[] = {
        {"document() over http",
         sheet("<xsl:template match=\"/\"><xsl:value-of select=\"count(document('" + url + "'))\"/></xsl:template>")},
        {"include over http", sheet("<xsl:include href=\"" + url + "\"/>")},
        {"exsl:document",
         sheet("<xsl:template match=\"/\"><exsl:document href=\"" + QFile::encodeName(written)
                   + "\" method=\"text\">x</exsl:document></xsl:template>",
               {}, "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\"")},
        {"external entity", sheet("<xsl:template match=\"/\">&e;</xsl:template>",
                                  "<!DOCTYPE xsl:stylesheet [<!ENTITY e SYSTEM \"" + url + "\">]>\n")},
    };
    for (const Case& c : cases) {
        // Each case must fail as a whole with XmlError, whether at compile time or at apply time.
        EXPECT_THROW(run(dir, c.text), XmlError) << c.what;
    }
    // The listener and the file both check that failing was not enough: no connection may have
    // been made, and exsl:document must not have created its file before the error.
    EXPECT_EQ(listener.connections(), 0);
    EXPECT_FALSE(QFileInfo::exists(written));
}

TEST(StylesheetTest, SheetsThatFail)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QByteArray text;
        const char* said; // a part of the message
    };
    const QByteArray bomb = "<!DOCTYPE xsl:stylesheet [\n<!ENTITY a \"aaaaaaaaaa\">\n"
                            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                            "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
                            "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
                            "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n]>\n";
    // An empty expected part matches any message, so those cases rely on the non-empty check
    // below. "entit" is matched without regard to case and covers any word starting with those
    // letters.
    const Case cases[] = {
        {"terminating message",
         sheet("<xsl:template match=\"/\"><xsl:message terminate=\"yes\">Arrêt demandé</xsl:message></xsl:template>"),
         "Arrêt demandé"},
        {"script", sheet("<msxsl:script language=\"JScript\" implements-prefix=\"u\">function f(){return 1;}</msxsl:script>",
                         {}, "xmlns:msxsl=\"urn:schemas-microsoft-com:xslt\" xmlns:u=\"urn:u\""),
         "script"},
        {"unknown function", sheet("<xsl:template match=\"/\"><xsl:value-of select=\"u:f()\"/></xsl:template>", {},
                                   "xmlns:u=\"urn:u\""),
         ""},
        {"not a sheet", "<R/>", ""},
        {"entity bomb", sheet("<xsl:template match=\"/\">&h;&h;&h;&h;&h;&h;&h;&h;</xsl:template>", bomb), "entit"},
    };
    for (const Case& c : cases) {
        QElapsedTimer clock;
        clock.start();
        try {
            const QString out = run(dir, c.text);
            ADD_FAILURE() << c.what << ": ran, giving " << out.left(80).toStdString();
        } catch (const XmlError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.said), Qt::CaseInsensitive))
                << c.what << ": " << e.message().toStdString();
            EXPECT_FALSE(e.message().isEmpty()) << c.what;
        }
        // Every case, the bomb included, must fail within five seconds, so the entities are
        // refused before 8×10^8 characters are expanded.
        EXPECT_LT(clock.elapsed(), 5000) << c.what;
    }
}
