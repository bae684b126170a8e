// Time of a report's document work against the floor of LibreOffice alone.
// Run by hand (scripts/run-bench.sh bench_report_fill [repetitions]).
//
// A template of one sheet laid out for a year of daily values (a title row,
// 400 styled rows of 30 styled cells stored once, as a suite stores them) is
// filled with 365 rows x 30 numbers, saved, and converted to PDF by
// LibreOffice with a profile of its own, as the reports do; the floor is
// LibreOffice converting the same filled file alone, the same way. Each part
// is timed; the median of the repetitions (3 by default) is reported, with
// the ratio of the whole to the floor (goal: at most 1.2).

#include "platform/office/OdsSpreadsheet.h"
#include "platform/office/testsupport/OdfFixtures.h"
#include "reports/bench/PdfConversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quendal::office;
using quendal::reportsbench::convertToPdf;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

fixtures::Parts yearTemplate()
{
    fixtures::Parts p;
    p.automaticStyles = QStringLiteral(
        "<style:style style:name=\"co1\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"1.6cm\"/></style:style>"
        "<style:style style:name=\"ro1\" style:family=\"table-row\"><style:table-row-properties style:row-height=\"0.45cm\"/></style:style>"
        "<style:style style:name=\"ceV\" style:family=\"table-cell\"><style:table-cell-properties fo:border=\"0.06pt solid #000000\"/></style:style>"
        "<style:style style:name=\"ceT\" style:family=\"table-cell\"><style:text-properties fo:font-weight=\"bold\"/></style:style>");
    p.body = QStringLiteral(
        "<table:table table:name=\"Bilan\"><table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"30\"/>"
        "<table:table-row table:style-name=\"ro1\"><table:table-cell table:style-name=\"ceT\" office:value-type=\"string\"><text:p>Bilan de l'année</text:p></table:table-cell></table:table-row>"
        "<table:table-row table:style-name=\"ro1\" table:number-rows-repeated=\"400\"><table:table-cell table:style-name=\"ceV\" table:number-columns-repeated=\"30\"/></table:table-row>"
        "<table:named-expressions/></table:table>");
    p.masterStyles = QStringLiteral("<style:master-page style:name=\"Default\"/>");
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const QString model = dir.filePath(QStringLiteral("Modele_annee.ods"));
    fixtures::writeOds(model, yearTemplate());

    std::vector<double> open, fill, save, pdf, whole, floor;
    for (int r = 0; r < repetitions; ++r) {
        const QString filled = dir.filePath(QStringLiteral("Bilan_%1.ods").arg(r));
        QElapsedTimer t;
        t.start();
        OdsSpreadsheet doc(model);
        open.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        for (int day = 0; day < 365; ++day)
            for (int column = 1; column <= 30; ++column)
                doc.writeNumber(1, day + 2, column, day * 0.37 + column * 11.5 + 0.001 * r);
        fill.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        doc.save(filled);
        save.push_back(t.nsecsElapsed() / 1e6);
        bool ok = false;
        pdf.push_back(convertToPdf(filled, dir.filePath(QStringLiteral("pdf%1").arg(r)), &ok));
        if (!ok)
            return 1;
        whole.push_back(open.back() + fill.back() + save.back() + pdf.back());
        // The floor: LibreOffice converting the same filled file alone.
        floor.push_back(convertToPdf(filled, dir.filePath(QStringLiteral("plancher%1").arg(r)), &ok));
        if (!ok)
            return 1;
    }
    std::printf("Remplissage d'un modèle : 365 lignes x 30 cellules, enregistrement, conversion en PDF (médiane de %d)\n",
                repetitions);
    std::printf("  ouverture du modèle      %9.1f ms\n", median(open));
    std::printf("  remplissage (10 950)     %9.1f ms\n", median(fill));
    std::printf("  enregistrement .ods      %9.1f ms\n", median(save));
    std::printf("  conversion PDF           %9.1f ms\n", median(pdf));
    std::printf("  ensemble                 %9.1f ms\n", median(whole));
    std::printf("  plancher (LibreOffice)   %9.1f ms\n", median(floor));
    std::printf("  rapport ensemble/plancher %8.2f (objectif <= 1,2)\n", median(whole) / median(floor));
    return 0;
}
