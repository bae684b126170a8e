// Time of the fct_assain export of 10 plants with 5 years of daily
// measurements, against the floor of libxml2 building the same element tree
// and writing it to disk. Run by hand (scripts/run-bench.sh
// bench_sandre_export).
//
//   bench_sandre_export [years]
//
// Each plant has two regulatory points measuring 8 parameters every day
// from 2019 on, with their analysis metadata: 10 x 2 x 8 x 365 x 5 = 292,000
// analyses over 5 years. Version 4, one document for the ten plants. For 1
// to `years` years (5 by default):
//   - the export run (checks, queries, rules, writing, .xml, .zip, log),
//     in seconds and analyses per second, with the peak memory it added;
//   - the .zip of its document made again alone (timed apart);
// then, for the longest period, the floor: the element tree of the
// document (read back beforehand, untimed) built with libxml2's tree API and
// written to disk, with its peak memory.

#include "exchange/sandre/bench/BenchDatabase.h"
#include "exchange/sandre/core/ExportRun.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/zip/Zip.h"
#include "shell/core/Globals.h"
#include "shell/testsupport/BenchSupport.h"
#include "toolkit/core/DocumentLauncher.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace quendal;
using testsupport::currentKb;
using testsupport::peakKb;
using testsupport::resetPeak;

namespace {

using sandrebench::kFirstYear;
using sandrebench::kPlants;

// Opens nothing: the benchmark shows no log.
class NoLauncher final : public DocumentLauncher {
public:
    bool open(const QString&, QString*) override { return true; }
    office::OfficeJob printJob(const QString&) override { return {}; }
};

// The document as a list of elements, read back (untimed) for the floor.
struct Node {
    int depth;
    std::string name;
    std::string text;
    bool leaf;
};
std::vector<Node> readTree(const QString& path)
{
    std::vector<Node> nodes;
    xmlTextReaderPtr reader = xmlReaderForFile(QFile::encodeName(path).constData(), nullptr, XML_PARSE_NONET);
    while (xmlTextReaderRead(reader) == 1) {
        const int type = xmlTextReaderNodeType(reader);
        if (type == XML_READER_TYPE_ELEMENT) {
            nodes.push_back({xmlTextReaderDepth(reader), reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader)),
                             std::string(), true});
            if (nodes.size() > 1 && nodes[nodes.size() - 2].depth < nodes.back().depth)
                nodes[nodes.size() - 2].leaf = false;
        } else if (type == XML_READER_TYPE_TEXT && !nodes.empty()) {
            nodes.back().text = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
        }
    }
    xmlFreeTextReader(reader);
    return nodes;
}

// The floor: the tree built with libxml2 and written to disk.
double floorSeconds(const std::vector<Node>& nodes, const QString& path)
{
    QElapsedTimer t;
    t.start();
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "FctAssain");
    xmlDocSetRootElement(doc, root);
    xmlNsPtr ns = xmlNewNs(root, BAD_CAST "http://xml.sandre.eaufrance.fr/scenario/fct_assain/4", nullptr);
    xmlSetNs(root, ns);
    std::vector<xmlNodePtr> parents{root};
    for (size_t i = 1; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        parents.resize(size_t(n.depth));
        xmlNodePtr parent = parents.back();
        xmlNodePtr node = n.leaf ? xmlNewTextChild(parent, ns, BAD_CAST n.name.c_str(), BAD_CAST n.text.c_str())
                                 : xmlNewChild(parent, ns, BAD_CAST n.name.c_str(), nullptr);
        parents.push_back(node);
    }
    xmlSaveFormatFileEnc(QFile::encodeName(path).constData(), doc, "UTF-8", 1);
    xmlFreeDoc(doc);
    return testsupport::seconds(t);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int years = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    return testsupport::runInOwnDatabase(QStringLiteral("bench_sandre_export"), [&](db::Connection& c) {
        QTemporaryDir dir;
        globals().ExeFolder = dir.path() + QLatin1Char('/');
        globals()._Ini = dir.filePath(QStringLiteral("Vantorel5.ini"));
        NoLauncher launcher;
        DocumentLauncherScope launcherScope(launcher);

        QElapsedTimer fillTime;
        fillTime.start();
        sandrebench::fill(c, years);
        std::printf("data: %d plants, 2 points, 8 parameters, daily from %d to %d (%.1f s to fill)\n", kPlants,
                    kFirstYear, kFirstYear + years - 1, testsupport::seconds(fillTime));

        sandre::ExportRequest request = sandrebench::exportRequest(years);
        sandre::ExportHooks hooks;
        int shown = 0;
        hooks.progress = [&](const QString&, const QString&) { ++shown; };

        std::printf("%5s %10s %12s %10s %10s %12s %10s %8s\n", "years", "analyses", "export (s)", "zip (s)",
                    "other (s)", "analyses/s", "xml (MB)", "+mem MB");
        QString lastXml;
        for (int y = 1; y <= years; ++y) {
            request.choice.period = {QDate(kFirstYear, 1, 1), QDate(kFirstYear + y - 1, 12, 31)};
            const long before = currentKb();
            resetPeak();
            QElapsedTimer t;
            t.start();
            const sandre::ExportResult result = sandre::runExport(c, request, hooks);
            const double total = testsupport::seconds(t);
            const long peak = peakKb();
            const sandre::ExportedDocument& d = result.documents.first();
            // The archive alone, made again from the document.
            QElapsedTimer z;
            z.start();
            zip::ZipWriter archive(dir.filePath(QStringLiteral("seul.zip")));
            archive.addFile(QFileInfo(d.xml).fileName(), d.xml);
            archive.commit();
            const double zipSeconds = testsupport::seconds(z);
            std::printf("%5d %10lld %12.2f %10.2f %10.2f %12.0f %10.1f %8.1f\n", y, d.analyses, total, zipSeconds,
                        total - zipSeconds, double(d.analyses) / total, double(QFileInfo(d.xml).size()) / 1e6,
                        double(peak - before) / 1024.0);
            lastXml = d.xml;
        }
        std::printf("progress shown %d times\n", shown);

        const std::vector<Node> nodes = readTree(lastXml);
        const long before = currentKb();
        resetPeak();
        const double floor = floorSeconds(nodes, dir.filePath(QStringLiteral("plancher.xml")));
        const long peak = peakKb();
        std::printf("floor (libxml2 tree of %zu elements built and written): %.2f s, +mem %.1f MB, %.1f MB written\n",
                    nodes.size(), floor, double(peak - before) / 1024.0,
                    double(QFileInfo(dir.filePath(QStringLiteral("plancher.xml"))).size()) / 1e6);
    });
}
