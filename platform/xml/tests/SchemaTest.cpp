// Schemas: compiled from their folder only, documents validated with the
// place of their first fault.

#include "platform/xml/Schema.h"

#include "platform/testsupport/LoopbackListener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendal::xml;
using quendal::testsupport::LoopbackListener;

namespace {

// ASSERT_TRUE returns only from this helper on failure: the calling test goes on and then fails
// when it reads the file.
void write(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The schema's target namespace is urn:t, with element names qualified, so both R and each V must
// be in urn:t. The test documents get this through xmlns="urn:t" on R.
const QByteArray kHead = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:t\" "
                         "xmlns=\"urn:t\" elementFormDefault=\"qualified\">\n";

// A schema whose root R holds one or more V of type Code, Code coming from
// the included file `include`.
QByteArray schemaIncluding(const QByteArray& include)
{
    // The include location is spliced in unchanged, so each case decides whether it resolves
    // beside the schema, outside its folder, or over the network.
    return kHead + "<xs:include schemaLocation=\"" + include + "\"/>\n"
        + "<xs:element name=\"R\"><xs:complexType><xs:sequence>"
          "<xs:element name=\"V\" type=\"Code\" maxOccurs=\"unbounded\"/></xs:sequence></xs:complexType></xs:element>\n"
          "</xs:schema>\n";
}

// A Code is a string of exactly two digits, so "12" is valid and "x" is not.
const QByteArray kCodes = kHead
    + "<xs:simpleType name=\"Code\"><xs:restriction base=\"xs:string\"><xs:pattern value=\"[0-9]{2}\"/>"
      "</xs:restriction></xs:simpleType>\n</xs:schema>\n";

} // namespace

TEST(SchemaTest, IncludesComeFromTheSchemaFolderOnly)
{
    LoopbackListener listener;
    QTemporaryDir dir;
    const QString controls = dir.filePath(QStringLiteral("controls"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    // Two folders hold the same codes.xsd. Only the copy inside controls, the folder passed to
    // compile, may be used.
    ASSERT_TRUE(QDir().mkpath(controls) && QDir().mkpath(elsewhere));
    write(controls + QStringLiteral("/codes.xsd"), kCodes);
    write(elsewhere + QStringLiteral("/codes.xsd"), kCodes);

    struct Case {
        const char* what;
        QByteArray include;
        bool compiles;
    };
    const Case cases[] = {
        {"beside the schema", "codes.xsd", true},
        {"outside the folder", "../elsewhere/codes.xsd", false},
        {"over the network", "http://127.0.0.1:" + QByteArray::number(listener.port()) + "/codes.xsd", false},
    };
    for (const Case& c : cases) {
        const QString path = controls + QStringLiteral("/main.xsd");
        write(path, schemaIncluding(c.include));
        try {
            // The second argument sets the folder that includes must resolve in.
            // "../elsewhere/codes.xsd" resolves outside it and the http location is not local, so
            // both must fail to compile.
            Schema::compile(Document::fromFile(path, Entities::InternalOnly), controls);
            EXPECT_TRUE(c.compiles) << c.what;
        } catch (const XmlError& e) {
            EXPECT_FALSE(c.compiles) << c.what << ": " << e.message().toStdString();
        }
    }
    EXPECT_EQ(listener.connections(), 0);
}

TEST(SchemaTest, FirstFaultWithItsLineAndElement)
{
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("codes.xsd")), kCodes);
    write(dir.filePath(QStringLiteral("main.xsd")), schemaIncluding("codes.xsd"));
    const Schema schema =
        Schema::compile(Document::fromFile(dir.filePath(QStringLiteral("main.xsd"))), dir.path());

    // A valid document gives an empty result; a faulty one gives the details of its fault.
    EXPECT_FALSE(schema.validate(Document::fromMemory("<R xmlns=\"urn:t\"><V>12</V><V>34</V></R>")));

    const auto bad = schema.validate(Document::fromMemory("<R xmlns=\"urn:t\">\n  <V>12</V>\n  <V>x</V>\n  <V>y</V>\n</R>"));
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->line, 3) << "the first fault only";
    EXPECT_EQ(bad->element, QStringLiteral("V"));
    EXPECT_TRUE(bad->reason.contains(QStringLiteral("'x'"))) << bad->reason.toStdString();
    EXPECT_NE(bad->code, 0);

    const auto otherNamespace = schema.validate(Document::fromMemory("<R xmlns=\"urn:other\"><V>12</V></R>"));
    ASSERT_TRUE(otherNamespace) << "a root the schema does not declare is not valid";
    EXPECT_EQ(otherNamespace->line, 1);
}

TEST(SchemaTest, SchemasThatDoNotCompile)
{
    QTemporaryDir dir;
    // Three ways to fail compiling: a reference to an undeclared type, an element declared without
    // a name, and a document that is not a schema at all.
    const QByteArray cases[] = {
        kHead + "<xs:element name=\"R\" type=\"Unknown\"/></xs:schema>",
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element/></xs:schema>",
        "<R/>",
    };
    for (const QByteArray& text : cases) {
        EXPECT_THROW(Schema::compile(Document::fromMemory(text, dir.filePath(QStringLiteral("s.xsd"))), dir.path()),
                     XmlError)
            << text.constData();
    }
}
