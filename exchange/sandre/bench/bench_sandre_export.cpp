// Time of the fct_assain export of 10 plants with 5 years of daily
// measurements, against its floor: the rows the document is made of read
// once with COPY, written with libxml2's streaming writer, and the archive
// made of the file. Run by hand (scripts/run-bench.sh bench_sandre_export).
//
//   bench_sandre_export [years] [runs]
//
// Each plant has two regulatory points measuring 8 parameters every day
// from 2019 on, with their analysis metadata: 10 x 2 x 8 x 365 x 5 = 292,000
// analyses over 5 years. Version 4, one document for the ten plants. For 1
// to `years` years (5 by default), `runs` times (3 by default), the export
// and the floor taking turns, the medians of:
//   - the export run (checks, queries, rules, writing, .xml, .zip, log),
//     in seconds and analyses per second, with the peak memory it added;
//   - the .zip of its document made again alone (timed apart);
//   - the floor: one COPY of the samples of the ten plants' points in the
//     period, in the document's order, with their plant, point and
//     laboratory; each row written as its Prlvt and Analyse elements by
//     xmlTextWriter (the COPY text as it comes, no unit or number
//     conversion); the file then put in a .zip; with the peak memory it
//     added;
//   - the ratio of the export to its floor.

#include "exchange/sandre/bench/BenchDatabase.h"
#include "exchange/sandre/core/ExportRun.h"
#include "platform/db/Connection.h"
#include "platform/db/Copy.h"
#include "platform/db/SqlText.h"
#include "platform/zip/Zip.h"
#include "shell/core/Globals.h"
#include "shell/testsupport/BenchSupport.h"
#include "toolkit/core/DocumentLauncher.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <libxml/xmlwriter.h>

#include <array>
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

// The columns of the floor's COPY, in order.
enum Column {
    S_ID, S_NOM, PMO_CODE, PMO_LIBELLE, LOC, CODE_PTM, SUPPORT, DATE_MESURE, VALEUR, CODE_REM, INSITU, STATUT, QUALIF,
    F_ANALYSEE, METHODE, CODE_PARAM, CODE_U, LAB_SCHEME, LAB_CODE, LAB_NOM, FINALITE, LDANA, LQANA, kColumns
};

// The samples of the plants' points over the period, as the document orders
// them: plant, point, sample (support and day), parameter.
QString floorSql(const QDate& from, const QDate& to)
{
    return QStringLiteral(
               "COPY (SELECT S.S_ID,S.S_NOM,B.PMO_CODE,B.PMO_LIBELLE,B.PMO_LOC_GLOBALE,B.CODE_PTM,A.SUPPORT,"
               "A.DATE_MESURE,A.VALEUR,A.CODE_REM,A.INSITUANALYSE,A.STATUT,A.QUALIF,A.F_ANALYSEE,A.METHODE,"
               "A.CODE_PARAM,A.CODE_U,CASE WHEN L.CODE_SIRET IS NULL THEN 'SANDRE' ELSE 'SIRET' END,"
               "COALESCE(L.CODE_SIRET,L.CODE_SAND),L.NOM,A.FINALITE,A.LDANA,A.LQANA "
               "FROM T_MESURES_STEP A JOIN T_PT_MESURE B ON (A.CODE_PTM = B.CODE_PTM) "
               "JOIN T_STEP S ON (S.S_ID = B.CODE_OUVRAGE) "
               "LEFT JOIN L_INTERVENANT L ON (L.CODE_INTERVENANT = A.LABORATOIRE) "
               "WHERE (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') "
               "AND (A.DATE_MESURE >= '%1') AND (A.DATE_MESURE < '%2') "
               "ORDER BY S.S_ID,B.PMO_CODE,B.CODE_PTM,A.SUPPORT,A.DATE_MESURE,A.CODE_PARAM,A.FINALITE,A.F_ANALYSEE) "
               "TO STDOUT")
        .arg(from.toString(Qt::ISODate), to.addDays(1).toString(Qt::ISODate));
}

// The fields of a COPY text row, unescaped; NULL ("\N") as an empty field
// that `null` marks.
struct Row {
    std::array<std::string, kColumns> field;
    std::array<bool, kColumns> null{};

    void read(QByteArrayView line)
    {
        int column = 0;
        std::string* out = &field[0];
        out->clear();
        null[0] = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const char ch = line[i];
            if (ch == '\t') {
                if (++column >= kColumns)
                    return;
                out = &field[size_t(column)];
                out->clear();
                null[size_t(column)] = false;
            } else if (ch == '\\' && i + 1 < line.size()) {
                const char next = line[++i];
                switch (next) {
                case 'N': null[size_t(column)] = true; break;
                case 't': out->push_back('\t'); break;
                case 'n': out->push_back('\n'); break;
                case 'r': out->push_back('\r'); break;
                default: out->push_back(next); break;
                }
            } else {
                out->push_back(ch);
            }
        }
    }
    const xmlChar* text(Column c) const { return BAD_CAST field[size_t(c)].c_str(); }
};

void element(xmlTextWriterPtr w, const char* name, const xmlChar* text)
{
    xmlTextWriterWriteElement(w, BAD_CAST name, text);
}

void block(xmlTextWriterPtr w, const char* name, const char* child, const xmlChar* text)
{
    xmlTextWriterStartElement(w, BAD_CAST name);
    element(w, child, text);
    xmlTextWriterEndElement(w);
}

struct Floor {
    double seconds = 0;
    double addedMb = 0;
    qint64 analyses = 0;
    qint64 bytes = 0;
};

// The floor: the rows read once by COPY, streamed into the document, the
// document zipped.
Floor runFloor(db::Connection& c, const QDate& from, const QDate& to, const QString& folder)
{
    const QString xml = folder + QStringLiteral("/plancher.xml");
    const long before = currentKb();
    resetPeak();
    QElapsedTimer t;
    t.start();
    Floor floor;
    xmlTextWriterPtr w = xmlNewTextWriterFilename(QFile::encodeName(xml).constData(), 0);
    xmlTextWriterSetIndent(w, 1);
    xmlTextWriterSetIndentString(w, BAD_CAST "\t");
    xmlTextWriterStartDocument(w, "1.0", "UTF-8", nullptr);
    xmlTextWriterStartElementNS(w, nullptr, BAD_CAST "FctAssain",
                                BAD_CAST "http://xml.sandre.eaufrance.fr/scenario/fct_assain/4");
    {
        db::CopyOut out(c, floorSql(from, to));
        Row row;
        std::string plant, point, sampleSupport, sampleDay;
        int open = 0; // 1 plant, 2 point, 3 sample
        QByteArrayView line;
        while (out.next(line)) {
            row.read(line);
            const std::string& day = row.field[DATE_MESURE];
            const bool newPlant = open < 1 || row.field[S_ID] != plant;
            const bool newPoint = newPlant || row.field[CODE_PTM] != point;
            const bool newSample = newPoint || row.field[SUPPORT] != sampleSupport || day != sampleDay;
            for (int level = open; level >= (newPlant ? 1 : newPoint ? 2 : newSample ? 3 : 4); --level, --open)
                xmlTextWriterEndElement(w);
            if (newPlant) {
                plant = row.field[S_ID];
                xmlTextWriterStartElement(w, BAD_CAST "OuvrageDepollution");
                element(w, "CdOuvrageDepollution", row.text(S_ID));
                element(w, "NomOuvrageDepollution", row.text(S_NOM));
                open = 1;
            }
            if (newPoint) {
                point = row.field[CODE_PTM];
                xmlTextWriterStartElement(w, BAD_CAST "PointMesure");
                element(w, "NumeroPointMesure", row.text(PMO_CODE));
                element(w, "LbPointMesure", row.text(PMO_LIBELLE));
                element(w, "LocGlobalePointMesure", row.text(LOC));
                open = 2;
            }
            if (newSample) {
                sampleSupport = row.field[SUPPORT];
                sampleDay = day;
                xmlTextWriterStartElement(w, BAD_CAST "Prlvt");
                xmlTextWriterWriteFormatElement(w, BAD_CAST "DatePrlvt", "%.10s", day.c_str());
                block(w, "Support", "CdSupport", row.text(SUPPORT));
                open = 3;
            }
            xmlTextWriterStartElement(w, BAD_CAST "Analyse");
            element(w, "RsAnalyse", row.text(VALEUR));
            element(w, "CdRemAnalyse", row.text(CODE_REM));
            element(w, "InSituAnalyse", row.text(INSITU));
            element(w, "StatutRsAnalyse", row.text(STATUT));
            element(w, "QualRsAnalyse", row.text(QUALIF));
            block(w, "FractionAnalysee", "CdFractionAnalysee", row.text(F_ANALYSEE));
            block(w, "MethodeAna", "CdMethode", row.text(METHODE));
            block(w, "Parametre", "CdParametre", row.text(CODE_PARAM));
            block(w, "UniteMesure", "CdUniteMesure", row.text(CODE_U));
            if (!row.null[LAB_CODE]) {
                xmlTextWriterStartElement(w, BAD_CAST "Laboratoire");
                xmlTextWriterStartElement(w, BAD_CAST "CdIntervenant");
                xmlTextWriterWriteAttribute(w, BAD_CAST "schemeAgencyID", row.text(LAB_SCHEME));
                xmlTextWriterWriteString(w, row.text(LAB_CODE));
                xmlTextWriterEndElement(w);
                element(w, "NomIntervenant", row.text(LAB_NOM));
                xmlTextWriterEndElement(w);
            }
            element(w, "FinaliteAnalyse", row.text(FINALITE));
            if (!row.null[LDANA])
                element(w, "LDAna", row.text(LDANA));
            if (!row.null[LQANA])
                element(w, "LQAna", row.text(LQANA));
            xmlTextWriterEndElement(w);
            ++floor.analyses;
        }
    }
    xmlTextWriterEndDocument(w);
    xmlFreeTextWriter(w);
    zip::ZipWriter archive(folder + QStringLiteral("/plancher.zip"));
    archive.addFile(QStringLiteral("plancher.xml"), xml);
    archive.commit();
    floor.seconds = testsupport::seconds(t);
    floor.addedMb = double(peakKb() - before) / 1024.0;
    floor.bytes = QFileInfo(xml).size();
    return floor;
}

struct Export {
    double seconds = 0;
    double zipSeconds = 0;
    double addedMb = 0;
    qint64 analyses = 0;
    qint64 bytes = 0;
};

Export runExport(db::Connection& c, const sandre::ExportRequest& request, const sandre::ExportHooks& hooks,
                 const QString& folder)
{
    Export e;
    const long before = currentKb();
    resetPeak();
    QElapsedTimer t;
    t.start();
    const sandre::ExportResult result = sandre::runExport(c, request, hooks);
    e.seconds = testsupport::seconds(t);
    e.addedMb = double(peakKb() - before) / 1024.0;
    const sandre::ExportedDocument& d = result.documents.first();
    e.analyses = d.analyses;
    e.bytes = QFileInfo(d.xml).size();
    // The archive alone, made again from the document.
    QElapsedTimer z;
    z.start();
    zip::ZipWriter archive(folder + QStringLiteral("/seul.zip"));
    archive.addFile(QFileInfo(d.xml).fileName(), d.xml);
    archive.commit();
    e.zipSeconds = testsupport::seconds(z);
    return e;
}

template <typename T>
double medianOf(const std::vector<T>& runs, double T::*field)
{
    std::vector<double> v;
    for (const T& r : runs)
        v.push_back(r.*field);
    return testsupport::median(v);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int years = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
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
        std::printf("medians of %d interleaved run(s) of the export and of its floor\n", runs);

        sandre::ExportRequest request = sandrebench::exportRequest(years);
        sandre::ExportHooks hooks;
        int shown = 0;
        hooks.progress = [&](const QString&, const QString&) { ++shown; };

        std::printf("%5s %9s %10s %8s %9s %10s %8s %10s %8s %8s %7s\n", "years", "analyses", "export (s)", "zip (s)",
                    "xml (MB)", "analyses/s", "+mem MB", "floor (s)", "xml (MB)", "+mem MB", "ratio");
        for (int y = 1; y <= years; ++y) {
            const QDate from(kFirstYear, 1, 1), to(kFirstYear + y - 1, 12, 31);
            request.choice.period = {from, to};
            std::vector<Export> exports;
            std::vector<Floor> floors;
            for (int r = 0; r < runs; ++r) {
                // The order swapped every run.
                if (r % 2 == 0) {
                    exports.push_back(runExport(c, request, hooks, dir.path()));
                    floors.push_back(runFloor(c, from, to, dir.path()));
                } else {
                    floors.push_back(runFloor(c, from, to, dir.path()));
                    exports.push_back(runExport(c, request, hooks, dir.path()));
                }
                if (floors.back().analyses != exports.back().analyses)
                    std::printf("the floor wrote %lld analyses, the export %lld\n", floors.back().analyses,
                                exports.back().analyses);
            }
            const double exportSeconds = medianOf(exports, &Export::seconds);
            const double floorSeconds = medianOf(floors, &Floor::seconds);
            std::printf("%5d %9lld %10.2f %8.2f %9.1f %10.0f %8.1f %10.2f %8.1f %8.1f %7.2f\n", y,
                        exports.front().analyses, exportSeconds, medianOf(exports, &Export::zipSeconds),
                        double(exports.front().bytes) / 1e6, double(exports.front().analyses) / exportSeconds,
                        medianOf(exports, &Export::addedMb), floorSeconds, double(floors.front().bytes) / 1e6,
                        medianOf(floors, &Floor::addedMb), exportSeconds / floorSeconds);
        }
        std::printf("progress shown %d times\n", shown);
    });
}
