// Time of the local check of a large exchange file: the file read, checked
// against its schema and run through two rule sheets, step by step and as
// one silent check. Run by hand (scripts/run-bench.sh
// bench_sandre_validation).
//
//   bench_sandre_validation [analyses]
//
// The file holds 10 works, each with its points, samples and analyses (a
// parameter code, a result, a date; 200,000 analyses by default, about the
// export of 10 plants over a year of daily measurements), in a namespace of
// its own with its schema. Sheet 1 looks at every analysis (none faulty);
// sheet 2 looks each parameter up in a local list read with document()
// through a key. Each step is timed three times; the median is printed.
// (libxml2 caps a node-set at ten million nodes: a sheet selecting "//x"
// over a file of some millions of elements fails, and the check with it.)

#include "exchange/sandre/core/Validation.h"
#include "platform/xml/Document.h"
#include "platform/xml/Schema.h"
#include "platform/xml/Stylesheet.h"
#include "shell/core/Globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QDate>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace quendal;

namespace {

// The schema's target namespace, the generated file's default namespace and the sheets' f: prefix
// all take this value; if the file's namespace differed, the f: paths would select nothing and
// both sheets would print nothing.
const char* const kNamespace = "urn:quendal:bench:fct_assain";

// Throws on an open failure or a short write; the exception goes up through run to main, which
// prints it and returns 1.
void write(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The sequences fix the order of the children, so exchangeFile must write Scenario, then the
// works, points, samples and analyses in exactly this order, and every CdParametre must be four or
// five digits.
QByteArray schemaText()
{
    return QByteArray(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"")
        + kNamespace + "\" xmlns=\"" + kNamespace
        + "\" elementFormDefault=\"qualified\">\n"
          "<xs:simpleType name=\"Code\"><xs:restriction base=\"xs:string\"><xs:pattern value=\"[0-9]{4,5}\"/>"
          "</xs:restriction></xs:simpleType>\n"
          "<xs:element name=\"FctAssain\"><xs:complexType><xs:sequence>\n"
          " <xs:element name=\"Scenario\"><xs:complexType><xs:sequence>"
          "<xs:element name=\"VersionScenario\" type=\"xs:string\"/></xs:sequence></xs:complexType></xs:element>\n"
          " <xs:element name=\"OuvrageDepollution\" maxOccurs=\"unbounded\"><xs:complexType><xs:sequence>\n"
          "  <xs:element name=\"CdOuvrageDepollution\" type=\"xs:string\"/>\n"
          "  <xs:element name=\"PointMesure\" maxOccurs=\"unbounded\"><xs:complexType><xs:sequence>\n"
          "   <xs:element name=\"CdPointMesure\" type=\"xs:positiveInteger\"/>\n"
          "   <xs:element name=\"Prelevement\" maxOccurs=\"unbounded\"><xs:complexType><xs:sequence>\n"
          "    <xs:element name=\"DatePrel\" type=\"xs:date\"/>\n"
          "    <xs:element name=\"Analyse\" maxOccurs=\"unbounded\"><xs:complexType><xs:sequence>\n"
          "     <xs:element name=\"CdParametre\" type=\"Code\"/><xs:element name=\"RsAna\" type=\"xs:decimal\"/>\n"
          "     <xs:element name=\"CdRqAna\" type=\"xs:string\"/>\n"
          "    </xs:sequence></xs:complexType></xs:element>\n"
          "   </xs:sequence></xs:complexType></xs:element>\n"
          "  </xs:sequence></xs:complexType></xs:element>\n"
          " </xs:sequence></xs:complexType></xs:element>\n"
          "</xs:sequence></xs:complexType></xs:element>\n</xs:schema>\n";
}

// The sheet's text output is its report: run treats any byte it prints as a fault. top goes before
// the template and is where sheet 2 declares its key.
QByteArray sheet(const QByteArray& body, const QByteArray& top = {})
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                      "xmlns:f=\"")
        + kNamespace + "\">\n<xsl:output method=\"text\" encoding=\"UTF-8\"/>\n" + top
        + "<xsl:template match=\"/\">" + body + "</xsl:template>\n</xsl:stylesheet>\n";
}

// The exchange file: `analyses` analyses of 8 parameters a sample.
QByteArray exchangeFile(int analyses)
{
    // These are the same eight codes that run writes to codes.xml, so sheet 2 finds every one.
    static const char* const parameters[] = {"1295", "1305", "1313", "1314", "1335", "1350", "1551", "1552"};
    QByteArray xml;
    xml.reserve(qsizetype(analyses) * 160);
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FctAssain xmlns=\"";
    xml += kNamespace;
    xml += "\">\n\t<Scenario>\n\t\t<VersionScenario>4</VersionScenario>\n\t</Scenario>\n";
    // The analyses are shared among 10 works, with a floor of 1. With the default 200,000, perWork
    // is 20,000.
    const int perWork = std::max(1, analyses / 10);
    int written = 0;
    for (int work = 0; work < 10 && written < analyses; ++work) {
        xml += "\t<OuvrageDepollution>\n\t\t<CdOuvrageDepollution>03300000000" + QByteArray::number(work)
            + "</CdOuvrageDepollution>\n";
        for (int point = 1; point <= 2 && written < analyses; ++point) {
            xml += "\t\t<PointMesure>\n\t\t\t<CdPointMesure>" + QByteArray::number(point) + "</CdPointMesure>\n";
            // Samples continue until written reaches the running target. With perWork 20,000, the
            // targets for work 0 are 10,000 after point 1 and 20,000 after point 2, and 30,000
            // after point 1 of work 1. That makes 1,250 samples of 8 per point, so the dates wrap
            // after 365 days.
            for (int day = 0; written < (work * perWork + perWork * point / 2) && written < analyses; ++day) {
                xml += "\t\t\t<Prelevement>\n\t\t\t\t<DatePrel>"
                    + QDate(2023, 1, 1).addDays(day % 365).toString(Qt::ISODate).toLatin1() + "</DatePrel>\n";
                for (const char* p : parameters) {
                    xml += "\t\t\t\t<Analyse>\n\t\t\t\t\t<CdParametre>";
                    xml += p;
                    // Results run from 12.5 to 51.5 and CdRqAna is always 1, so sheet 1's test for
                    // a negative result or an empty remark never matches.
                    xml += "</CdParametre>\n\t\t\t\t\t<RsAna>" + QByteArray::number(12.5 + day % 40)
                        + "</RsAna>\n\t\t\t\t\t<CdRqAna>1</CdRqAna>\n\t\t\t\t</Analyse>\n";
                    ++written;
                }
                xml += "\t\t\t</Prelevement>\n";
            }
            xml += "\t\t</PointMesure>\n";
        }
        xml += "\t</OuvrageDepollution>\n";
    }
    xml += "</FctAssain>\n";
    return xml;
}

// The vector is taken by value and sorted. It returns the element at size/2: the middle of three
// runs, or the upper middle for an even count.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each run repeats the whole work. Whatever the last run assigns, such as document or compiled, is
// what the later steps use.
double timed(const std::function<void()>& work, int runs = 3)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e9);
    }
    return median(times);
}

} // namespace

int run(int argc, char** argv)
{
    // The number is at least 8, one sample's worth; a non-numeric argument reads as 0 and so
    // becomes 8.
    const int analyses = argc > 1 ? std::max(8, atoi(argv[1])) : 200000;
    QTemporaryDir dir;
    // Both globals point into the temporary directory, which is removed when dir goes out of scope
    // at the end of run.
    globals().ExeFolder = dir.path() + QLatin1Char('/');
    globals()._Ini = dir.filePath(QStringLiteral("Vantorel5.ini"));

    // The control files, in the XSD folder beside the program.
    const sandre::ControlFiles files = sandre::controlFiles(QStringLiteral("FCT_ASSAIN"));
    write(files.xsd, schemaText());
    // It prints E4.13/code# for each analysis with a negative result or an empty remark; on this
    // file it prints nothing.
    write(files.xsl1, sheet("<xsl:for-each select=\"f:FctAssain/f:OuvrageDepollution/f:PointMesure/f:Prelevement/f:Analyse[f:RsAna &lt; 0 or f:CdRqAna = '']\">"
                            "E4.13/<xsl:value-of select=\"f:CdParametre\"/>#</xsl:for-each>"));
    QByteArray codes = "<codes>";
    for (const char* p : {"1295", "1305", "1313", "1314", "1335", "1350", "1551", "1552"})
        codes += QByteArray("<code>") + p + "</code>";
    // codes.xml is written next to the second sheet because document('codes.xml') in a stylesheet
    // resolves against the sheet's own location.
    write(QFileInfo(files.xsl2).path() + QStringLiteral("/codes.xml"), codes + "</codes>");
    // $c is taken before the inner for-each moves the context into codes.xml, where f:CdParametre
    // would match nothing. key() looks only in the document that holds the context node, so it
    // searches the list.
    write(files.xsl2, sheet("<xsl:for-each select=\"f:FctAssain/f:OuvrageDepollution/f:PointMesure/f:Prelevement/f:Analyse\"><xsl:variable name=\"c\" select=\"f:CdParametre\"/>"
                            "<xsl:for-each select=\"document('codes.xml')\"><xsl:if test=\"not(key('code', $c))\">"
                            "E4.2/<xsl:value-of select=\"$c\"/>#</xsl:if></xsl:for-each></xsl:for-each>",
                            "<xsl:key name=\"code\" match=\"code\" use=\".\"/>\n"));

    const QString path = dir.filePath(QStringLiteral("fct_assain.xml"));
    const QByteArray text = exchangeFile(analyses);
    write(path, text);
    std::printf("Local check of a file of %d analyses (%.1f MB)\n", analyses, double(text.size()) / 1e6);

    std::optional<xml::Document> document;
    // The file is read three times, and the last tree is kept for validation and both sheets.
    const double read = timed([&] { document = xml::Document::fromFile(path); });
    std::optional<xml::Schema> compiled;
    const double compile = timed([&] {
        compiled = xml::Schema::compile(xml::Document::fromFile(files.xsd, xml::Entities::InternalOnly),
                                        QFileInfo(files.xsd).path());
    });
    const double validate = timed([&] {
        // The step throws when validate returns true, so a true result is taken as errors found.
        if (compiled->validate(*document))
            throw std::runtime_error("the generated file is not valid");
    });
    // The sheet is compiled inside each timed run, so the sheet times include compilation as well
    // as the transform.
    const auto run = [&](const QString& xsl) {
        const QByteArray out = xml::Stylesheet::compile(xml::Document::fromFile(xsl, xml::Entities::InternalOnly))
                                   .apply(*document);
        if (!out.isEmpty())
            throw std::runtime_error("a sheet reported: " + out.left(200).toStdString());
    };
    const double sheet1 = timed([&] { run(files.xsl1); });
    const double sheet2 = timed([&] { run(files.xsl2); });
    bool conform = false;
    // Each run creates a new wait window. conform keeps the last run's verdict, and that verdict
    // decides the exit code.
    const double whole = timed([&] {
        auto wait = sandre::createWaitWindow();
        conform = sandre::TestLocalXMLFile(path, *wait, QStringLiteral("FCT_ASSAIN"), false);
    });
    std::printf("  file read             %8.3f s\n", read);
    std::printf("  schema compiled       %8.3f s\n", compile);
    std::printf("  file validated        %8.3f s\n", validate);
    std::printf("  sheet 1 (every analysis)        %8.3f s\n", sheet1);
    std::printf("  sheet 2 (document() and a key)  %8.3f s\n", sheet2);
    std::printf("  whole silent check    %8.3f s (%s)\n", whole, conform ? "conforme" : "NOT conforme");
    return conform ? 0 : 1;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Failures from write, validation or either sheet come here as std::exception and become exit
    // code 1.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}
