// Reading XML: the tree of elements and their texts, and the documents that
// are refused without anything being loaded from outside.

#include "platform/xml/Document.h"

#include "platform/testsupport/LoopbackListener.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendal::xml;
using quendal::testsupport::LoopbackListener;

namespace {

// Every document built here gets the name "test.xml", which is what fileName() must give back at
// the end of the first test.
Document parse(const char* text)
{
    return Document::fromMemory(QByteArray(text), QStringLiteral("test.xml"));
}

} // namespace

TEST(DocumentTest, ElementsOnlyWithTheirNamesAndLines)
{
    const Document doc = parse("<?xml version=\"1.0\"?>\n"
                               "<!-- head -->\n"
                               "<ROOT>\n"
                               "  <?pi data?>\n"
                               "  <A>1</A><!-- between -->\n"
                               "  text of the root\n"
                               "  <B><C/></B>\n"
                               "</ROOT>\n");
    const Element root = doc.root();
    EXPECT_EQ(root.name(), QStringLiteral("ROOT"));
    EXPECT_EQ(root.line(), 3);
    // Only elements count as children: the processing instruction, the comment and the loose text
    // of the root are all passed over, leaving A and B.
    const QList<Element> children = root.children();
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[0].name(), QStringLiteral("A"));
    EXPECT_EQ(children[0].line(), 5);
    EXPECT_EQ(children[1].name(), QStringLiteral("B"));
    EXPECT_EQ(children[1].line(), 7);
    // B holds the element C while A holds only text, so only B reports holding elements.
    EXPECT_TRUE(children[1].holdsElements());
    EXPECT_FALSE(children[0].holdsElements());
    EXPECT_TRUE(root.child("B").child("C"));
    EXPECT_FALSE(root.child("b")) << "names compare case included";
    EXPECT_FALSE(children[1].nextSibling());
    EXPECT_EQ(doc.fileName(), QStringLiteral("test.xml"));
}

TEST(DocumentTest, IndentedReadsLikeCompact)
{
    // The same tree with and without indentation: text made only of blanks between elements must
    // not show up as content.
    const Document compact = parse("<R><D><a>x</a><b> y </b></D></R>");
    const Document indented = parse("<R>\n\t<D>\n\t\t<a>x</a>\n\t\t<b> y </b>\n\t</D>\n</R>\n");
    for (const Document* doc : {&compact, &indented}) {
        const QList<Element> row = doc->root().child("D").children();
        ASSERT_EQ(row.size(), 2);
        EXPECT_EQ(row[0].text(), QStringLiteral("x"));
        EXPECT_EQ(row[1].text(), QStringLiteral(" y ")) << "texts are never trimmed";
    }
}

TEST(DocumentTest, TextOfAnElement)
{
    struct Case {
        const char* xml;
        const char* text;
    };
    // A text made only of blanks reads as empty, even inside CDATA, while any other text keeps its
    // spaces. CDATA pieces, plain pieces and character references are joined into one string, and
    // comments drop out.
    const Case cases[] = {
        {"<v>abc</v>", "abc"},
        {"<v/>", ""},
        {"<v>   \n\t </v>", ""},                   // blanks only: empty
        {"<v> a b </v>", " a b "},                 // kept as it stands
        {"<v><![CDATA[<x> & y]]></v>", "<x> & y"}, // CDATA
        {"<v>a<![CDATA[b]]>c</v>", "abc"},         // pieces joined
        {"<v>&#233;t&#xE9; &amp; &lt;</v>", "été & <"},
        {"<v>a<!-- no -->b</v>", "ab"},
        {"<v><![CDATA[  ]]></v>", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.xml).root().text(), QString::fromUtf8(c.text)) << c.xml;
}

TEST(DocumentTest, AnElementHoldingElementsHasNoText)
{
    const Document doc = parse("<R>\n<v>a<b>c</b></v>\n</R>");
    try {
        doc.root().child("v").text();
        FAIL() << "an element holding elements gave a text";
    } catch (const XmlError& e) {
        EXPECT_EQ(e.line(), 2);
        EXPECT_TRUE(e.message().contains(QStringLiteral("« v »"))) << e.message().toStdString();
    }
}

TEST(DocumentTest, NamesNamespacesAndAttributes)
{
    // The root uses the prefix s, the first Item uses s too, and the second Item has no prefix, so
    // it falls in the default namespace urn:d.
    const Document doc = parse("<s:Root xmlns:s=\"urn:s\" xmlns=\"urn:d\" xmlns:o=\"urn:o\">"
                               "<s:Item code=\"12\" o:kind=\"a&amp;b\" empty=\"\">1</s:Item>"
                               "<Item>2</Item>"
                               "</s:Root>");
    const Element root = doc.root();
    EXPECT_EQ(root.name(), QStringLiteral("s:Root"));
    EXPECT_EQ(root.localName(), QStringLiteral("Root"));
    EXPECT_EQ(root.namespaceUri(), QStringLiteral("urn:s"));
    // hasName compares the name as written, prefix included, so "Root" alone does not match
    // "s:Root". unprefixedName is empty for any prefixed element.
    EXPECT_TRUE(root.hasName("s:Root"));
    EXPECT_FALSE(root.hasName("Root"));
    EXPECT_TRUE(root.unprefixedName().isEmpty());

    const Element prefixed = root.firstChild();
    const Element plain = prefixed.nextSibling();
    EXPECT_TRUE(prefixed.hasLocalName("Item"));
    EXPECT_TRUE(plain.hasName("Item"));
    EXPECT_EQ(plain.namespaceUri(), QStringLiteral("urn:d"));
    // An element in the default namespace still has an unprefixed name, because no prefix was
    // written.
    EXPECT_EQ(plain.unprefixedName(), QByteArrayView("Item"));
    // child() matches the written name, so "Item" finds the second, unprefixed element (text 2).
    // childByLocalName() ignores the prefix and finds the first one (text 1).
    EXPECT_EQ(root.child("Item").text(), QStringLiteral("2"));
    EXPECT_EQ(root.childByLocalName("Item").text(), QStringLiteral("1"));

    EXPECT_EQ(prefixed.attribute("code"), QStringLiteral("12"));
    // A namespaced attribute is found only when its URI is given: asking for "kind" with no URI
    // matches only attributes that have no namespace, so the result is nullopt.
    EXPECT_EQ(prefixed.attribute("kind", "urn:o"), QStringLiteral("a&b"));
    EXPECT_EQ(prefixed.attribute("kind"), std::nullopt) << "only an attribute without namespace";
    // An attribute present with an empty value gives an engaged optional holding an empty string;
    // an absent attribute gives nullopt.
    EXPECT_EQ(prefixed.attribute("empty"), QString());
    EXPECT_TRUE(prefixed.attribute("empty").has_value());
    EXPECT_EQ(prefixed.attribute("none"), std::nullopt);
}

TEST(DocumentTest, LatinOneAndUtf8ReadAlike)
{
    // The same word in two encodings: ISO-8859-1 writes é as the single byte E9, UTF-8 as C3 A9.
    // Both must decode to the same QString.
    QByteArray latin("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><v>caf\xE9</v>");
    QByteArray utf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?><v>caf\xC3\xA9</v>");
    EXPECT_EQ(Document::fromMemory(latin).root().text(), QStringLiteral("café"));
    EXPECT_EQ(Document::fromMemory(utf8).root().text(), QStringLiteral("café"));
}

TEST(DocumentTest, LinesBeyondSixtyFiveThousand)
{
    QByteArray xml("<R>\n");
    for (int i = 0; i < 70000; ++i)
        xml += "<a>1</a>\n";
    xml += "<last>x</last>\n</R>\n";
    const Document doc = Document::fromMemory(xml);
    Element last;
    // Walks the sibling chain to its end, keeping the final element.
    for (Element e = doc.root().firstChild(); e; e = e.nextSibling())
        last = e;
    EXPECT_EQ(last.line(), 70002);
}

TEST(DocumentTest, FilesAreReadFromDisk)
{
    QTemporaryDir dir;
    // A non-ASCII file name checks that the path reaches the file system intact. fileName() must
    // return the path exactly as given.
    const QString path = dir.filePath(QStringLiteral("é.xml"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<R><v>1</v></R>");
    f.close();
    const Document doc = Document::fromFile(path);
    EXPECT_EQ(doc.root().child("v").text(), QStringLiteral("1"));
    EXPECT_EQ(doc.fileName(), path);
    // A missing file is reported as XmlError, like a malformed document.
    EXPECT_THROW(Document::fromFile(dir.filePath(QStringLiteral("absent.xml"))), XmlError);
}

// Documents refused, with what their message names; nothing is fetched from
// the loopback listener, and no file named by an entity is read.
TEST(DocumentTest, RefusedDocuments)
{
    // The listener counts incoming connections. Each case below points its entities at it, so a
    // count above zero means something was fetched.
    LoopbackListener listener;
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SECRET");
    }
    const QByteArray url = QStringLiteral("http://127.0.0.1:%1/x").arg(listener.port()).toUtf8();
    const QByteArray file = QFile::encodeName(secret);

    struct Case {
        const char* what;
        QByteArray xml;
        const char* message; // a part of the message
    };
    // Without Entities::InternalOnly, any entity declaration is refused, even an internal one. The
    // message names the entity and the line of its declaration.
    const Case cases[] = {
        {"not closed", "<R><a></R>", "mal formé, ligne 1"},
        {"empty", "", "mal formé"},
        {"text only", "just text", "mal formé"},
        {"two roots", "<a/><b/>", "mal formé"},
        {"undeclared prefix", "<p:a/>", "mal formé"},
        {"undefined entity", "<R>&nothing;</R>", "mal formé"},
        {"internal entity", "<!DOCTYPE R [<!ENTITY e \"x\">]><R>&e;</R>", "l'entité « e » (ligne 1)"},
        {"entity bomb",
         "<!DOCTYPE R [\n<!ENTITY a \"aaaaaaaaaa\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
         "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n"
         "]>\n<R>&h;&h;&h;&h;&h;&h;&h;&h;</R>",
         "l'entité « a » (ligne 2)"},
        {"external entity, file", "<!DOCTYPE R [<!ENTITY e SYSTEM \"file://" + file + "\">]><R>&e;</R>",
         "l'entité « e »"},
        {"external entity, loopback", "<!DOCTYPE R [<!ENTITY e SYSTEM \"" + url + "\">]><R>&e;</R>", "l'entité « e »"},
        {"parameter entity, loopback", "<!DOCTYPE R [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><R/>",
         "l'entité « p »"},
        {"unparsed entity", "<!DOCTYPE R [<!NOTATION n SYSTEM \"n\"><!ENTITY u SYSTEM \"" + url + "\" NDATA n>]><R/>",
         "l'entité « u »"},
    };
    for (const Case& c : cases) {
        try {
            const Document doc = Document::fromMemory(c.xml, QStringLiteral("x.xml"));
            // Reaching this line means the document was accepted. Printing the root's name shows
            // what was read.
            ADD_FAILURE() << c.what << ": read as " << doc.root().name().toStdString();
        } catch (const XmlError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message)))
                << c.what << ": " << e.message().toStdString();
        }
    }
    // Checked after every case has run: none of them may have opened a connection.
    EXPECT_EQ(listener.connections(), 0);
}

// An external DTD is neither fetched nor read; the document itself is read.
TEST(DocumentTest, ExternalDtdIsNotFetched)
{
    LoopbackListener listener;
    // An external DTD on the loopback listener is simply ignored: the body still reads as usual.
    const QByteArray xml = "<!DOCTYPE R SYSTEM \"http://127.0.0.1:" + QByteArray::number(listener.port())
        + "/r.dtd\"><R><v>1</v></R>";
    EXPECT_EQ(Document::fromMemory(xml).root().child("v").text(), QStringLiteral("1"));
    EXPECT_EQ(listener.connections(), 0);
}

// A refused document tells the parser's own words, its code and the column.
TEST(DocumentTest, FaultsTellTheirPlace)
{
    try {
        Document::fromMemory("<R>\n  <a>x</b>\n</R>");
        ADD_FAILURE() << "read";
    } catch (const XmlError& e) {
        EXPECT_EQ(e.line(), 2);
        EXPECT_GT(e.column(), 0);
        EXPECT_NE(e.code(), 0);
        // reason() is the parser's text alone, without the wrapper wording; message() is the full
        // text and embeds reason().
        EXPECT_FALSE(e.reason().contains(QStringLiteral("mal formé"))) << "the parser's words alone";
        EXPECT_TRUE(e.message().contains(e.reason()));
    }
}

// Control files may declare internal entities, substituted; an external or
// parameter entity is still refused, and a bomb never expands.
TEST(DocumentTest, InternalEntitiesOnly)
{
    LoopbackListener listener;
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(listener.port()) + "/x";
    // With Entities::InternalOnly, an internal entity is substituted wherever it is used. Here it
    // fills the element's text, and below it fills an attribute, joined with the text and the
    // &amp; around it.
    EXPECT_EQ(Document::fromMemory("<!DOCTYPE R [<!ENTITY e \"valeur\">]><R>&e;</R>", {}, Entities::InternalOnly)
                  .root()
                  .text(),
              QStringLiteral("valeur"));
    // In an attribute too, with the text around it.
    EXPECT_EQ(Document::fromMemory("<!DOCTYPE R [<!ENTITY e \"valeur\">]><R a=\"une &e; &amp; la fin\"/>", {},
                                   Entities::InternalOnly)
                  .root()
                  .attribute("a"),
              QStringLiteral("une valeur & la fin"));
    // Still refused in InternalOnly mode: an external general entity, an external parameter
    // entity, an internal parameter entity that declares a further entity, and the bomb whose
    // expansion would reach 8×10^8 characters.
    const QByteArray refused[] = {
        "<!DOCTYPE R [<!ENTITY e SYSTEM \"" + url + "\">]><R>&e;</R>",
        "<!DOCTYPE R [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><R/>",
        "<!DOCTYPE R [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><R>&e;</R>",
        "<!DOCTYPE R [\n<!ENTITY a \"aaaaaaaaaa\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n"
        "]>\n<R>&h;&h;&h;&h;&h;&h;&h;&h;</R>",
    };
    for (const QByteArray& xml : refused)
        EXPECT_THROW(Document::fromMemory(xml, {}, Entities::InternalOnly), XmlError) << xml.constData();
    EXPECT_EQ(listener.connections(), 0);
}

// The root's name as written, read no further than its start tag.
TEST(DocumentTest, RootElementName)
{
    LoopbackListener listener;
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(listener.port()) + "/x";
    struct Case {
        QByteArray xml;
        std::optional<QString> root;
    };
    // The first case is malformed after its root's start tag and still yields the name. The
    // DOCTYPE cases give R without fetching their external entity or DTD. An input with no element
    // at all, including empty input and plain text, gives nullopt.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?>\n<!-- a -->\n<?pi x?>\n<FctAssain><broken></FctAssain>", QStringLiteral("FctAssain")},
        {"<s:FctAssain xmlns:s=\"urn:s\"/>", QStringLiteral("s:FctAssain")},
        {"<!DOCTYPE R [<!ENTITY e SYSTEM \"" + url + "\">]><R>&e;</R>", QStringLiteral("R")},
        {"<!DOCTYPE R SYSTEM \"" + url + "\"><R/>", QStringLiteral("R")},
        {"<!-- only a comment -->", std::nullopt},
        {"", std::nullopt},
        {"not xml", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rootElementName(c.xml), c.root) << c.xml.constData();
    EXPECT_EQ(listener.connections(), 0);
}
