// A document streamed element by element: the same events as the walk of
// its tree with the same choices, whole elements with everything in them,
// skipped ones without a trace, and the same refusals as Document's.

#include "platform/xml/ElementStream.h"

#include "platform/testsupport/LoopbackListener.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendal::xml;
using quendal::testsupport::LoopbackListener;

namespace {

using Take = ElementStream::Take;

// An element and everything in it, as one line.
QString describe(const Element& e)
{
    QString text = e.name();
    if (const auto code = e.attribute("code"))
        text += QStringLiteral("[code=%1]").arg(*code);
    if (!e.holdsElements())
        return text + QLatin1Char('=') + e.text();
    QStringList children;
    for (Element c = e.firstChild(); c; c = c.nextSibling())
        children << describe(c);
    return text + QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
}

QStringList events(ElementStream& s, const ElementStream::Chooser& chooser)
{
    s.setChooser(chooser);
    QStringList out;
    while (s.next()) {
        const QString at = QString::number(s.depth()) + QLatin1Char(' ');
        switch (s.event()) {
        case ElementStream::Event::Start: out << QStringLiteral("start ") + at + s.element().name(); break;
        case ElementStream::Event::Whole: out << QStringLiteral("whole ") + at + describe(s.element()); break;
        case ElementStream::Event::End: out << QStringLiteral("end ") + at + s.element().name(); break;
        }
    }
    return out;
}

class ElementStreamTest : public ::testing::Test {
protected:
    QString write(const QByteArray& xml)
    {
        const QString path = dir.filePath(QStringLiteral("doc%1.xml").arg(++files));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size())
            ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }

    QTemporaryDir dir;
    int files = 0;
};

// Open the root and the elements named "open", skip those named "skip",
// take the others whole.
Take byName(const ElementStream::Tag& tag)
{
    if (tag.depth == 0 || tag.localName == "open")
        return Take::Open;
    return tag.localName == "skip" ? Take::Skip : Take::Whole;
}

} // namespace

TEST_F(ElementStreamTest, TheFileGivesTheEventsOfTheTree)
{
    // A large document: texts and whole elements cross the chunks read.
    QByteArray big("<R xmlns=\"urn:r\" xmlns:p=\"urn:p\">\n");
    for (int i = 0; i < 30000; ++i)
        big += "<open code=\"" + QByteArray::number(i) + "\"><a>texte &#233;t&#xE9; " + QByteArray::number(i)
            + "</a><skip><a>x</a></skip><p:b><c>" + QByteArray(i % 50, 'y') + "</c><![CDATA[<z>]]></p:b></open>\n";
    big += "</R>";

    struct Case {
        const char* what;
        QByteArray xml;
        ElementStream::Chooser chooser;
        QStringList expected; // empty: not written out
    };
    const Case cases[] = {
        {"nested, skipped and whole elements",
         "<?xml version=\"1.0\"?>\n<!-- c --><R>\n  <a code=\"1\">x</a> text <!-- c -->\n  <skip><a>y</a></skip>"
         "<open><b><c> z </c><!-- c --><?pi d?></b><open><d/></open></open>\n</R>",
         byName,
         {"start 0 R", "whole 1 a[code=1]=x", "start 1 open", "whole 2 b(c= z )", "start 2 open", "whole 3 d=",
          "end 2 open", "end 1 open", "end 0 R"}},
        {"namespaces of the ancestors", "<s:R xmlns:s=\"urn:s\" xmlns=\"urn:d\"><open><s:a>1</s:a><a>2</a></open></s:R>",
         [](const ElementStream::Tag& tag) {
             if (tag.depth < 2)
                 return Take::Open;
             return tag.namespaceUri == "urn:s" && tag.parent.hasLocalName("open") ? Take::Whole : Take::Skip;
         },
         {"start 0 s:R", "start 1 open", "whole 2 s:a=1", "end 1 open", "end 0 s:R"}},
        {"the root whole", "<R><a>1</a></R>", nullptr, {"whole 0 R(a=1)"}},
        {"the root skipped", "<R><a>1</a></R>", [](const ElementStream::Tag&) { return Take::Skip; }, {}},
        {"a large document", big, byName, {}},
    };
    for (const Case& c : cases) {
        const Document doc = Document::fromMemory(c.xml, QStringLiteral("x.xml"));
        ElementStream tree = ElementStream::over(doc);
        ElementStream file = ElementStream::fromFile(write(c.xml));
        const QStringList fromTree = events(tree, c.chooser);
        const QStringList fromFile = events(file, c.chooser);
        EXPECT_EQ(fromFile, fromTree) << c.what;
        if (c.xml != big) {
            EXPECT_EQ(fromFile, c.expected) << c.what;
        }
    }
    // The large document: every element of the file, none skipped.
    ElementStream file = ElementStream::fromFile(write(big));
    const QStringList all = events(file, byName);
    ASSERT_EQ(all.size(), 2 + 30000 * 4);
    EXPECT_EQ(all[2], QStringLiteral("whole 2 a=texte été 0"));
    EXPECT_EQ(all[3], QStringLiteral("whole 2 p:b(c=)"));
    EXPECT_EQ(all[all.size() - 3], QStringLiteral("whole 2 p:b(c=%1)").arg(QString(29999 % 50, QLatin1Char('y'))));
    EXPECT_TRUE(all.filter(QStringLiteral("skip")).isEmpty());
}

// What a document refuses, the stream refuses with the same message (the
// parser's own words aside: a push parser words some faults its own way),
// and nothing is fetched.
TEST_F(ElementStreamTest, RefusedDocuments)
{
    LoopbackListener listener;
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(listener.port()) + "/x";
    const QByteArray documents[] = {
        "<R><a></R>",
        "",
        "just text",
        "<a/><b/>",
        "<p:a/>",
        "<R>&nothing;</R>",
        "<!-- only a comment -->",
        "<!DOCTYPE R [<!ENTITY e \"x\">]><R>&e;</R>",
        "<!DOCTYPE R [<!ENTITY e SYSTEM \"" + url + "\">]><R>&e;</R>",
        "<!DOCTYPE R [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><R/>",
        "<!DOCTYPE R [\n<!ENTITY a \"aaaaaaaaaa\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n]>\n<R>&b;</R>",
        "<R>\n  <a>x</b>\n</R>",
    };
    for (const QByteArray& xml : documents) {
        QString expected;
        try {
            Document::fromMemory(xml, QStringLiteral("x.xml"));
            ADD_FAILURE() << "the document is read: " << xml.constData();
        } catch (const XmlError& e) {
            expected = e.message();
        }
        try {
            ElementStream s = ElementStream::fromFile(write(xml));
            while (s.next()) {
            }
            ADD_FAILURE() << "the stream is read: " << xml.constData();
        } catch (const XmlError& e) {
            if (expected.startsWith(QStringLiteral("XML mal formé")))
                EXPECT_EQ(e.message().section(QStringLiteral(" : "), 0, 0),
                          expected.section(QStringLiteral(" : "), 0, 0))
                    << xml.constData();
            else
                EXPECT_EQ(e.message(), expected) << xml.constData();
        }
    }
    EXPECT_EQ(listener.connections(), 0);
    EXPECT_THROW(ElementStream::fromFile(dir.filePath(QStringLiteral("absent.xml"))), XmlError);
}

// A fault past the first chunks comes after the events before it, with its
// line.
TEST_F(ElementStreamTest, AFaultComesWhenTheParseReachesIt)
{
    QByteArray xml("<R>\n");
    for (int i = 0; i < 40000; ++i)
        xml += "<a>1</a>\n";
    xml += "<b></c>\n</R>";
    ElementStream s = ElementStream::fromFile(write(xml));
    s.setChooser([](const ElementStream::Tag& tag) { return tag.depth == 0 ? Take::Open : Take::Whole; });
    int read = 0;
    try {
        while (s.next())
            ++read;
        ADD_FAILURE() << "read to the end";
    } catch (const XmlError& e) {
        EXPECT_EQ(e.line(), 40002);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("XML mal formé, ligne 40002"))) << e.message().toStdString();
    }
    EXPECT_GT(read, 10000);
    EXPECT_LT(read, 40000);
}

// A reader may stop at any event (a fault of its own): the stream ends with
// it, whatever the parse had built ahead.
TEST_F(ElementStreamTest, AReaderMayStopAnywhere)
{
    QByteArray xml("<R>");
    for (int i = 0; i < 20000; ++i)
        xml += "<open><a>" + QByteArray::number(i) + "</a><b><c>x</c></b></open>";
    xml += "</R>";
    const QString path = write(xml);
    for (const int stopAt : {0, 1, 2, 3, 500, 50000, 79999}) {
        ElementStream s = ElementStream::fromFile(path);
        s.setChooser(byName);
        int read = 0;
        while (read < stopAt && s.next())
            ++read;
        EXPECT_EQ(read, stopAt);
        if (stopAt == 3) {
            ASSERT_EQ(s.event(), ElementStream::Event::Whole);
            EXPECT_EQ(describe(s.element()), QStringLiteral("a=0"));
        }
    }
}
