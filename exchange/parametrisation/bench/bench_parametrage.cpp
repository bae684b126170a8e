// Time of the parametrisation import of a generated file into an empty
// database, against its floor: libxml2 reading the same file alone, plus
// COPY of as many rows into the same tables. Run by hand
// (scripts/run-bench.sh bench_parametrage).
//
//   bench_parametrage [repetitions] [plants...]     (default: 3 100 200)
//
// Each plant has its eight roles (the agency and the instructing service
// shared by all, the others its own), 5 years of yearly settings and of
// European obligations (5 parameters), the European treatment obligation,
// 5 years of local obligations (5 parameters) with their special periods,
// 2 rows of extra report parameters, 5 declared substances, its discharge,
// 20 points (4 of them regulatory, with formulas) and 15 parameters at each
// point: 394 rows a plant. The file holds one element per table, then the
// same rows with one element per table and plant (the second layout).

#include "exchange/parametrisation/core/ReadParametrage.h"
#include "platform/db/BatchWriter.h"
#include "platform/db/Transaction.h"
#include "platform/xml/Document.h"
#include "shell/core/Globals.h"
#include "shell/testsupport/BenchSupport.h"
#include "shell/testsupport/ConnectedModule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace quendal;
using namespace quendal::testsupport;

namespace {

// The years run from 2020 for kYears years, so 2020 to 2024.
constexpr int kFirstYear = 2020;
constexpr int kYears = 5;
// Of the 20 points the last 4, indices 16 to 19, are regulatory.
constexpr int kPoints = 20;
constexpr int kRegulatory = 4;
// The first five codes serve the European and local obligations, indices 10 to 14 the declared
// substances, and all fifteen the parameters at each point.
const char* const kParams[] = {"1313", "1314", "1305", "1350", "1551", "1335", "1339", "1340",
                               "1319", "1433", "1302", "1311", "1841", "1447", "1449"};

// The rows of the generated file, table by table, as element name and text
// pairs: what the file holds and what the floor copies.
struct Row {
    // Element name and raw text in file order; decimals keep the comma as written in the file.
    std::vector<std::pair<const char*, QByteArray>> values;
};
using Tables = std::map<QByteArray, std::vector<Row>>;

QByteArray num(qint64 n)
{
    return QByteArray::number(n);
}

// Plant 7 gives "BENCH100007"; the offset keeps every code at six digits for p below 900000.
QByteArray plantCode(int p)
{
    return "BENCH" + QByteArray::number(100000 + p);
}

// One organisation element under the role's tag, with a fixed city, postcode and creation date.
QByteArray organisation(const char* role, int code, const QByteArray& name, const QByteArray& siret)
{
    return QByteArray("<") + role + "><code_intervenant>" + num(code) + "</code_intervenant><nom>" + name
        + "</nom><code_siret>" + siret + "</code_siret><ville>Nice</ville><code_postal>06000</code_postal>"
          "<date_creat>1/1/2000</date_creat></" + role + ">";
}

// One plant's rows, table by table, in the order of the file.
std::vector<std::pair<QByteArray, std::vector<Row>>> plantRows(int p)
{
    const QByteArray s = plantCode(p);
    // The network code, "SY100007" for plant 7, also keys the second extra-parameter row.
    const QByteArray net = "SY" + num(100000 + p);
    std::vector<std::pair<QByteArray, std::vector<Row>>> t;
    t.push_back({"T_STEP", {Row{{{"s_id", s}, {"s_type", "STEP"}, {"s_nom", "Station " + num(p)}, {"s_c_insee", "06088"},
                                 {"s_x", "1044123,5"}, {"s_y", "6298765,25"}, {"s_date_m_e_s", "1/3/2001"},
                                 {"s_cap_eh", "12500"}, {"s_nature", "1"}, {"sy_libelle", "Réseau " + num(p)},
                                 {"sy_sandre", net}, {"s_calc_conf", "V"}, {"s_calc_val", "N"}, {"s_a2", "N"}}}}});
    // Each year adds one settings row, one European treatment row, one special-period row and five
    // rows each of European and local obligations: 13 rows a year, 65 in all.
    std::vector<Row> hist, obligE, obligEM, obligL, periods;
    for (int y = kFirstYear; y < kFirstYear + kYears; ++y) {
        hist.push_back({{{"s_id", s}, {"annee_validite", num(y)}, {"a_pol_p", "11000"}, {"s_cap_eh", "12500"},
                         {"s_cap_kg", "750"}, {"s_debit_n", "2500,5"}, {"s_trait_m", "N"}, {"s_sens_n", "O"},
                         {"s_sens_p", "N"}, {"s_zero_sortie", "N"}, {"s_ar_nat", "8"}, {"flux_ref_e", "3000"}}});
        obligEM.push_back({{{"code_step", s}, {"annee_validite", num(y)}, {"trait_m_oblig", "N"}}});
        periods.push_back({{{"s_id", s}, {"annee_validite", num(y)}, {"mois_debut_ex1", "6"}, {"mois_fin_ex1", "9"}}});
        for (int k = 0; k < 5; ++k) {
            obligE.push_back({{{"code_step", s}, {"code_param", kParams[k]}, {"annee_validite", num(y)},
                               {"r_elim_min", "92,5"}, {"c_max_s", "25"}, {"c_redhib_s", "50"}, {"nb_mes_an", "24"},
                               {"nb_ech_modif", "N"}}});
            obligL.push_back({{{"code_step", s}, {"code_param", kParams[k]}, {"annee_validite", num(y)},
                               {"nb_mes_an", "12"}, {"type_algo", "M"}, {"r_elim_min", "70"}, {"c_max_s", "10"},
                               {"c_redhib_s", "30"}, {"cas_particulier1", "O"}, {"c_max_s_ex1", "15"},
                               {"cas_particulier2", "N"}, {"etou", "Et"}, {"etou_ex1", "Ou"}, {"etou_ex2", "Ou"},
                               {"etou_f", "Ou"}, {"etou_ex1_f", "Ou"}, {"etou_ex2_f", "Ou"}}});
        }
    }
    t.push_back({"T_HIST_STEP", hist});
    t.push_back({"T_OBLIG_E", obligE});
    t.push_back({"T_OBLIG_E_M", obligEM});
    t.push_back({"T_OBLIG_L", obligL});
    t.push_back({"T_OBLIG_L_CP", periods});
    // The first row is keyed by the plant, the second by its network code.
    t.push_back({"T_AUTRE_PARAM", {Row{{{"s_id", s}, {"type_ouvrage_loc", "3"}, {"param1", "1335"}}},
                                   Row{{{"s_id", net}, {"type_ouvrage_loc", "2"}, {"param1", "1302"}}}}});
    std::vector<Row> substances;
    for (int k = 0; k < 5; ++k)
        substances.push_back({{{"s_id", s}, {"code_param", kParams[10 + k]}}});
    t.push_back({"L_J_PARAM_REJET", substances});
    t.push_back({"T_REJET", {Row{{{"s_id", s}, {"r_nom", "Le Var"}, {"r_x", "1044200"}, {"r_y", "6298800,75"},
                                  {"zs_id", "FR_HZS_00000"}, {"classe", "0"}, {"flux", "1,25"}}}}});
    std::vector<Row> points, params;
    for (int i = 0; i < kPoints; ++i) {
        // True for i from 16 to 19.
        const bool regulatory = i >= kPoints - kRegulatory;
        // Points are coded PP0 to PP15 and R16 to R19; their global locations A0 to A15 and R16 to
        // R19 are among the types that main inserts.
        const QByteArray code = (regulatory ? "R" : "PP") + num(i);
        Row pt{{{"pmo_code", code}, {"code_ouvrage", s}, {"type_ouvrage", "STEP"}, {"type_ouvrage_loc", "3"},
                {"pmo_loc_globale", regulatory ? "R" + num(i) : "A" + num(i)}, {"pmo_libelle", "Point " + num(i)}}};
        if (regulatory) {
            // The regulatory points compute flow and concentration from points PP1 and PP2.
            pt.values.push_back({"pmo_calc_debit", "[PP1].[D]+[PP2].[D]"});
            pt.values.push_back({"pmo_calc_con", "([PP1].[C]*[PP1].[D]+[PP2].[C]*[PP2].[D])/([PP1].[D]+[PP2].[D])"});
        }
        points.push_back(pt);
        // Fifteen parameters at each of 20 points: 300 rows, which with the 94 others make the 394
        // rows of a plant.
        for (const char* param : kParams)
            params.push_back({{{"code_param", param}, {"etat", "N"}, {"code_ouvrage", s}, {"pmo_code", code},
                               {"type_ouvrage", "STEP"}, {"type_ouvrage_loc", "3"}}});
    }
    t.push_back({"T_PT_MESURE", points});
    t.push_back({"J_PMO_PARAM", params});
    return t;
}

// Only the T_STEP row carries the eight organisation elements; operators repeat every 20 plants,
// laboratories every 10 (both laboratory roles the same one), samplers every 5, and the last three
// roles are the same for all plants.
QByteArray dataRow(const Row& row, int p, const QByteArray& table)
{
    QByteArray out = "    <DATA>";
    for (const auto& [name, value] : row.values)
        out += QByteArray("<") + name + ">" + value + "</" + name + ">";
    if (table == "T_STEP") {
        // SIRET numbers are 14 digits, plant 7's commune being 21000000000007.
        out += organisation("S_CODE_INTERVENANT_MO", 1, "Commune " + num(p), num(21000000000000LL + p));
        out += organisation("S_CODE_INTERVENANT_EX", 2, "Exploitant " + num(p % 20), num(31000000000000LL + p % 20));
        out += organisation("S_CODE_INSTRUCT", 3, "Préfecture", "11111111111111");
        out += organisation("S_CODE_AGENCE", 4, "Agence de l'eau", "22222222222222");
        out += organisation("S_CODE_SATESE", 5, "Satese", "33333333333333");
        out += organisation("S_CODE_LABO", 6, "Laboratoire " + num(p % 10), num(41000000000000LL + p % 10));
        out += organisation("S_CODE_LABO2", 7, "Laboratoire " + num(p % 10), num(41000000000000LL + p % 10));
        out += organisation("S_CODE_PRELEV", 8, "Préleveur " + num(p % 5), num(51000000000000LL + p % 5));
    }
    return out + "</DATA>\n";
}

// The file of `plants` plants; `byTable`: one element per table, else one
// per table and plant.
QByteArray generate(int plants, bool byTable, qint64* rowCount)
{
    // The base version 26 matches the BASE_STATUT row main inserts.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EXPORT_QUENDAL>\n"
                     "  <BASE_STATUT><DATA><base_version>26</base_version></DATA></BASE_STATUT>\n";
    // Every plant's rows are built in memory first so either layout can walk them.
    std::vector<std::vector<std::pair<QByteArray, std::vector<Row>>>> all;
    for (int p = 0; p < plants; ++p)
        all.push_back(plantRows(p));
    *rowCount = 0;
    if (byTable) {
        // The table order is taken from plant 0; every plant yields the same tables in the same
        // order.
        for (size_t t = 0; t < all[0].size(); ++t) {
            const QByteArray& table = all[0][t].first;
            xml += "  <" + table + ">\n";
            for (int p = 0; p < plants; ++p)
                for (const Row& r : all[size_t(p)][t].second) {
                    xml += dataRow(r, p, table);
                    ++*rowCount;
                }
            xml += "  </" + table + ">\n";
        }
    } else {
        // One element per table and plant: 12 table elements a plant, the same table name repeated
        // for each plant.
        for (int p = 0; p < plants; ++p)
            for (const auto& [table, rows] : all[size_t(p)]) {
                xml += "  <" + table + ">\n";
                for (const Row& r : rows) {
                    xml += dataRow(r, p, table);
                    ++*rowCount;
                }
                xml += "  </" + table + ">\n";
            }
    }
    return xml + "</EXPORT_QUENDAL>\n";
}

// l_intervenant is emptied before each run but left out of the row check in importOnce.
const char* kTables[] = {"t_step", "t_hist_step", "t_oblig_e", "t_oblig_e_m", "t_oblig_l", "t_oblig_l_cp",
                         "t_autre_param", "l_j_param_rejet", "t_rejet", "t_pt_mesure", "j_pmo_param", "l_intervenant"};

void emptyTables(db::Connection& c)
{
    // Each table is truncated so every repetition starts from empty tables.
    for (const char* t : kTables)
        c.exec(QStringLiteral("TRUNCATE %1").arg(QLatin1String(t)));
}

// The floor's COPY: as many rows into the same tables, their columns taken
// from the file's elements (numbers and dates as the database reads them).
double copyFloor(db::Connection& c, int plants)
{
    // Truncation happens before the timer starts and is not timed.
    emptyTables(c);
    QElapsedTimer timer;
    timer.start();
    db::Transaction tx(c);
    // One writer per table and column list, keyed "table|columns", since rows of one table can
    // carry different columns.
    std::map<QByteArray, std::unique_ptr<db::BatchWriter>> writers;
    for (int p = 0; p < plants; ++p) {
        for (const auto& [table, rows] : plantRows(p)) {
            for (const Row& r : rows) {
                QStringList columns;
                QVariantList values;
                for (const auto& [name, value] : r.values) {
                    // Only code_param and etat are kept for J_PMO_PARAM; the point's identity is
                    // given as code_ptm below.
                    if (table == "J_PMO_PARAM" && name != QByteArrayView("code_param") && name != QByteArrayView("etat"))
                        continue;
                    columns.append(QString::fromLatin1(name));
                    QString text = QString::fromUtf8(value);
                    // Decimal commas become points, "1044123,5" giving "1044123.5"; text holding a
                    // bracket, as the formulas do, is left as is.
                    if (text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('[')))
                        text.replace(QLatin1Char(','), QLatin1Char('.'));
                    // Every s_date column gets the same ISO date, the one "1/3/2001" stands for in
                    // the file.
                    if (QByteArrayView(name).startsWith("s_date"))
                        text = QStringLiteral("2001-03-01");
                    values.append(text);
                }
                if (table == "J_PMO_PARAM") {
                    columns.append(QStringLiteral("code_ptm"));
                    // values holds the two kept columns at this point, so code_ptm is p*1000 + 2 +
                    // the row's index: plant 3's row 10 gets 3012, unique per plant while it has
                    // under 998 rows.
                    values.append(p * 1000 + int(values.size()) + int(&r - rows.data()));
                }
                auto& w = writers[table + "|" + columns.join(QLatin1Char(',')).toLatin1()];
                if (!w)
                    w = std::make_unique<db::BatchWriter>(c, QString::fromLatin1(table), columns);
                w->addRow(values);
            }
        }
        // Two l_intervenant rows a plant, named "Organisation p role" with SIRET "6" followed by
        // p*2+role.
        for (int role = 0; role < 2; ++role) { // the organisations a plant adds
            auto& w = writers["L_INTERVENANT"];
            if (!w)
                w = std::make_unique<db::BatchWriter>(c, QStringLiteral("l_intervenant"),
                                                      QStringList{"nom", "code_siret", "ville", "code_postal"});
            w->addRow({QStringLiteral("Organisation %1 %2").arg(p).arg(role), QStringLiteral("6%1").arg(p * 2 + role),
                       QStringLiteral("Nice"), QStringLiteral("06000")});
        }
    }
    // Every writer is finished before the commit so no buffered row is left out.
    for (auto& [key, w] : writers)
        w->finish();
    tx.commit();
    return seconds(timer);
}

// The time covers the parse and a walk over the root's children; a document with no child element
// is an error.
double parseOnly(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    const xml::Document doc = xml::Document::fromFile(path);
    qint64 n = 0;
    for (xml::Element e = doc.root().firstChild(); e; e = e.nextSibling())
        ++n;
    if (n == 0)
        throw std::runtime_error("empty file");
    return seconds(timer);
}

// Only the ReadParametrage call is timed; the row count afterwards is not.
double importOnce(db::Connection& c, const QString& path, qint64 rows)
{
    emptyTables(c);
    QElapsedTimer timer;
    timer.start();
    if (!parametrisation::ReadParametrage(path, true))
        throw std::runtime_error("the file was refused");
    const double s = seconds(timer);
    qint64 loaded = 0;
    // The sum over the loaded tables must equal the rows generated, or the run fails with both
    // counts.
    for (const char* t : kTables)
        if (QByteArrayView(t) != "l_intervenant")
            loaded += c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))).toLongLong();
    if (loaded != rows)
        throw std::runtime_error(QStringLiteral("%1 rows loaded of %2").arg(loaded).arg(rows).toStdString());
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // At least one repetition; a first argument that is not a number gives 0 and so 1.
    const int repetitions = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(QByteArray(argv[i]).toInt());
    if (sizes.empty())
        sizes = {100, 200};

    return runInOwnDatabase(QStringLiteral("bench_parametrage"), [&](db::Connection& c) {
        // Seeds the version row and 40 location types, A0 to A19 (category P, not unique) and R0
        // to R19 (category R, unique), that the points refer to.
        c.exec(QStringLiteral("INSERT INTO BASE_STATUT (ID, BASE_VERSION) VALUES (1, '26')"));
        c.exec(QStringLiteral("INSERT INTO L_TYPE_LOCPT (CODE, CATEGORIE, UNICITE)"
                              " SELECT 'A' || i, 'P', 'N' FROM generate_series(0, 19) i"
                              " UNION ALL SELECT 'R' || i, 'R', 'O' FROM generate_series(0, 19) i"));
        ConnectedModule module;
        // The module connects with the same parameters as c.
        module.connect(c.params());
        QTemporaryDir folder;
        globals().ExeFolder = folder.path() + QLatin1Char('/');

        std::printf("%-9s %7s %8s %9s %9s %9s %9s %7s\n", "layout", "plants", "rows", "file MB", "parse s", "copy s",
                    "import s", "ratio");
        for (const bool byTable : {true, false}) {
            for (int plants : sizes) {
                qint64 rows = 0;
                const QByteArray xml = generate(plants, byTable, &rows);
                // Both layouts of one size use the same file name, the second overwriting the
                // first.
                const QString path = folder.filePath(QStringLiteral("bench_%1.xml").arg(plants));
                QFile f(path);
                if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size())
                    throw std::runtime_error("the file cannot be written");
                f.close();
                std::vector<double> parse, copy, import;
                // Each repetition parses, copies, then imports; the copy and the import each empty
                // the tables first.
                for (int r = 0; r < repetitions; ++r) {
                    parse.push_back(parseOnly(path));
                    copy.push_back(copyFloor(c, plants));
                    import.push_back(importOnce(c, path, rows));
                }
                // With a median parse of 0.4 s and copy of 1.1 s the floor is 1.5 s, and a 3.0 s
                // import prints a ratio of 2.00.
                const double floor = median(parse) + median(copy);
                std::printf("%-9s %7d %8lld %9.1f %9.3f %9.3f %9.3f %7.2f\n", byTable ? "by table" : "by plant",
                            plants, rows, double(xml.size()) / 1e6, median(parse), median(copy), median(import),
                            median(import) / floor);
                // Flushed so each line appears as soon as its size is measured.
                std::fflush(stdout);
            }
        }
    });
}
