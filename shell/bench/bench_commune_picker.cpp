// Time of the commune picker over the starter reference data (every commune
// of the official geographic code, 35,014 rows), run by hand
// (scripts/run-bench.sh bench_commune_picker [repetitions]), offscreen:
//   - the load of the starter reference data into a new database;
//   - the opening of the picker on all communes (query, grid);
//   - the sort on a click of the name's title, then the type-ahead: a
//     letter typed in the grid moving to the first name that begins with it;
//   - "Rechercher" on a name ("Dijon"), as the search dialog runs it;
//   - the list of one department typed in the department field.

#include "platform/db/Query.h"
#include "shell/core/Dump.h"
#include "shell/testsupport/BenchSupport.h"
#include "toolkit/core/SettingsSection.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/ListeCommune.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QRadioButton>
#include <QTest>

#include <cstdio>
#include <vector>

using namespace quendal;

namespace {

class MemorySettings : public SettingsSection {
public:
    QString readString(const QString& key, const QString& def) const override { return values.value(key, def); }
    void writeString(const QString& key, const QString& value) override { values[key] = value; }
    QMap<QString, QString> values;
};

void report(const char* what, const std::vector<double>& seconds)
{
    std::printf("%-48s median %8.1f ms   worst %8.1f ms\n", what, testsupport::median(seconds) * 1000,
                *std::max_element(seconds.begin(), seconds.end()) * 1000);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    return testsupport::runInOwnDatabase(QStringLiteral("bench_commune_picker"), [&](db::Connection& c) {
        QElapsedTimer t;
        t.start();
        LoadStarterReference(c);
        std::printf("%-48s %8.1f ms\n", "starter reference load", testsupport::seconds(t) * 1000);

        MemorySettings choice;
        std::vector<double> opening, sort, typeAhead, search, department;
        for (int i = 0; i < repetitions; ++i) {
            t.restart();
            TFicheListeCommune w(nullptr, c, choice, QStringLiteral("75056"));
            w.show();
            QApplication::processEvents();
            opening.push_back(testsupport::seconds(t));
            if (w.LaRequete->rowCount() != 35014)
                throw std::runtime_error("the picker does not list every commune");

            // The sort on a click of the name's title, then the type-ahead
            // in that column: each letter goes to the first name that
            // begins with it.
            t.restart();
            emit w.LaGrille->titleClicked(w.LaGrille->columnOfField(QStringLiteral("NOM")));
            QApplication::processEvents();
            sort.push_back(testsupport::seconds(t));
            w.LaGrille->setFocus();
            for (const char* key : {"D", "L", "Z", "A"}) {
                t.restart();
                QTest::keyClicks(w.LaGrille, QString::fromLatin1(key));
                QApplication::processEvents();
                typeAhead.push_back(testsupport::seconds(t));
                if (!(*w.LaRequete)["NOM"].toString().startsWith(QLatin1String(key)))
                    throw std::runtime_error("the type-ahead does not reach the letter typed");
            }

            t.restart();
            w.LaRequete->first();
            w.LaRequete->locate({QStringLiteral("NOM")}, {QStringLiteral("Dijon")}, {true, true});
            QApplication::processEvents();
            search.push_back(testsupport::seconds(t));
            if ((*w.LaRequete)["NUMERO"].toString() != QLatin1String("21231"))
                throw std::runtime_error("the search does not find Dijon");

            t.restart();
            w.RadioDepartement->click();
            QTest::keyClicks(w.Departement, QStringLiteral("21"));
            QApplication::processEvents();
            department.push_back(testsupport::seconds(t));
            w.RadioToute->click();
        }
        report("opening on every commune", opening);
        report("sort on the name's title", sort);
        report("type-ahead, one key", typeAhead);
        report("Rechercher \"Dijon\"", search);
        report("one department typed (\"21\")", department);
    });
}
