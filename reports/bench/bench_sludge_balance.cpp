// Time of the annual sludge balance's own work (its template opened, filled
// from the database and saved) against LibreOffice converting the same
// filled file to PDF alone. Run by hand:
//
//   scripts/run-bench.sh bench_sludge_balance [repetitions]
//
// A plant of its own database sends one dated sludge delivery a day over a
// year (365) to its fifteen destination types in turn, yearly dry matter to
// the seven types that take it, and by-products of the three natures
// counted, a week apart, to the ten types that take them. The balance is
// filled from the template the program ships. The median of the
// repetitions (5 by default) is reported, with the ratio of the balance's
// work to the conversion (goal: under 0.5).

#include "platform/db/BatchWriter.h"
#include "platform/office/OdtText.h"
#include "reports/bench/PdfConversion.h"
#include "reports/core/BilanBoues.h"
#include "reports/core/Templates.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/testsupport/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <array>

using namespace quendal;
using namespace quendal::testsupport;
using quendal::reportsbench::convertToPdf;

namespace {

const QString kPlant = QStringLiteral("060000000001");
constexpr int kYear = 2023;

const std::array<const char*, 15> kTypes = {"3", "4", "C", "I", "P", "S", "T", "U", "2", "5", "C1", "C2", "MH", "SH", "EF"};
const std::array<const char*, 7> kYearlyTypes = {"4", "I", "S", "U", "2", "C1", "EF"};
const std::array<const char*, 10> kByProductTypes = {"4", "C", "I", "P", "S", "T", "2", "5", "C1", "C2"};

void generate(db::Connection& c)
{
    c.exec(QStringLiteral("INSERT INTO t_step (s_id, s_nom, sy_sandre, sy_libelle) VALUES (:S, 'Station de mesure', '060000000099', 'Réseau')"),
           {{QStringLiteral("S"), kPlant}});
    for (const char* type : kTypes)
        c.exec(QStringLiteral("INSERT INTO l_type_ouvr_vlc (code_type_ouvrage, libelle) VALUES (:C, :L)"),
               {{QStringLiteral("C"), QString::fromLatin1(type)}, {QStringLiteral("L"), QStringLiteral("Destination ") + QString::fromLatin1(type)}});
    c.exec(QStringLiteral("INSERT INTO l_type_flux (code_flux, libelle) VALUES ('2', 'Boues'), ('3', 'Huile et graisse'),"
                          " ('4', 'Sables'), ('5', 'Refus de dégrillage')"));

    // Connections: the sludge's to the fifteen types (1 to 15), then the
    // by-products' of each nature to the ten types (from 16).
    int code = 0;
    db::BatchWriter connections(c, QStringLiteral("t_connexion"),
                                {QStringLiteral("code_connexion"), QStringLiteral("code_ouvrage_amont"), QStringLiteral("type_ouvrage_amont"),
                                 QStringLiteral("nature_flux"), QStringLiteral("type_ouvrage_aval")});
    for (const char* type : kTypes)
        connections.addRow({++code, kPlant, QStringLiteral("4"), QStringLiteral("2"), QString::fromLatin1(type)});
    for (const char* nature : {"5", "4", "3"})
        for (const char* type : kByProductTypes)
            connections.addRow({++code, kPlant, QStringLiteral("4"), QString::fromLatin1(nature), QString::fromLatin1(type)});
    connections.finish();

    db::BatchWriter sludge(c, QStringLiteral("t_dest_boues"),
                           {QStringLiteral("code_connexion"), QStringLiteral("date_debut"), QStringLiteral("volume"), QStringLiteral("masse"),
                            QStringLiteral("ms"), QStringLiteral("periode")});
    const QDate first(kYear, 1, 1);
    for (int day = 0; day < 365; ++day)
        sludge.addRow({day % 15 + 1, db::naiveDateTime(first.addDays(day)), 12.5 + day % 7, 10.25 + day % 5, 2.1 + (day % 3) * 0.4,
                       QStringLiteral("1")});
    for (size_t i = 0; i < kYearlyTypes.size(); ++i) {
        const int connection = int(std::find_if(kTypes.begin(), kTypes.end(), [&](const char* t) { return qstrcmp(t, kYearlyTypes[i]) == 0; })
                                   - kTypes.begin()) + 1;
        sludge.addRow({connection, db::naiveDateTime(QDate(kYear, 12, 31)), 0.0, 0.0, 40.0 + double(i), QStringLiteral("365")});
    }
    sludge.finish();

    db::BatchWriter byProducts(c, QStringLiteral("t_sous_produits"),
                               {QStringLiteral("code_connexion"), QStringLiteral("code_param"), QStringLiteral("date_debut"),
                                QStringLiteral("val_caract"), QStringLiteral("periode")});
    for (int nature = 0; nature < 3; ++nature)
        for (int week = 0; week < 52; ++week) {
            const int connection = 16 + nature * 10 + week % 10;
            const QDateTime date = db::naiveDateTime(first.addDays(week * 7 + nature));
            byProducts.addRow({connection, QStringLiteral("1099"), date, 0.75 + week % 4, QStringLiteral("1")});
            byProducts.addRow({connection, QStringLiteral("1098"), date, 1.5 + week % 3, QStringLiteral("1")});
        }
    byProducts.finish();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    return runInOwnDatabase(QStringLiteral("bench_sludge_balance"), [&](db::Connection& c) {
        generate(c);
        TFicheModuleDonnees module;
        module.Connection.setParams(c.params());
        module.Connection.open();
        FicheModuleDonnees = &module;

        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        const QString model = QStringLiteral("Modele_bilan_annuel_boues_3.odt");
        if (!reports::installShippedTemplate(folder, model))
            throw std::runtime_error("the shipped template could not be copied");
        const reports::SludgeWork work = reports::sludgeWork(QStringLiteral("S"), kPlant);

        // LibreOffice's first run makes its profile: not counted.
        bool ok = false;
        convertToPdf(folder + model, folder + QStringLiteral("premier"), &ok);
        if (!ok)
            throw std::runtime_error("LibreOffice did not convert the template");

        std::vector<double> open, fill, save, own, floor;
        int rows = 0;
        for (int r = 0; r < repetitions; ++r) {
            const QString filled = folder + QStringLiteral("Bilan_%1.odt").arg(r);
            QElapsedTimer t;
            t.start();
            office::OdtText doc(folder + model);
            open.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            reports::fillBilanBoues(doc, work, kYear);
            fill.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            doc.save(filled);
            save.push_back(t.nsecsElapsed() / 1e6);
            own.push_back(open.back() + fill.back() + save.back());
            rows = int(office::OdtText(filled).tableTexts(QStringLiteral("Tableau_boues")).size()) - 1;
            floor.push_back(convertToPdf(filled, folder + QStringLiteral("pdf%1").arg(r), &ok));
            if (!ok)
                throw std::runtime_error("LibreOffice did not convert the balance");
        }
        FicheModuleDonnees = nullptr;
        std::printf("Bilan annuel des boues : %d évacuations datées vers 15 destinations, %d lignes du tableau (médiane de %d)\n",
                    365, rows, repetitions);
        std::printf("  ouverture du modèle       %9.1f ms\n", median(open));
        std::printf("  remplissage (requêtes)    %9.1f ms\n", median(fill));
        std::printf("  enregistrement .odt       %9.1f ms\n", median(save));
        std::printf("  bilan (ensemble)          %9.1f ms\n", median(own));
        std::printf("  conversion PDF seule      %9.1f ms\n", median(floor));
        std::printf("  rapport bilan/conversion  %9.2f (objectif < 0,5)\n", median(own) / median(floor));
    });
}
