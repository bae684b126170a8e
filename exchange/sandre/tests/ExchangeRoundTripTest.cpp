// A document that comes back the same. The golden fixture's plants,
// collection system, analyses, sludge, by-products, reuse, micropollutant
// campaign, events and comments, held over the starter reference data, are
// exported in version 4 with every kind of data; the document is imported
// into a new database holding only the starter reference (Replace), and that
// database exported again. Both documents are read element by element: they
// are equal but for their export dates and the differences listed here, each
// with its reason. The starter reference gives what leaves a work its SANDRE
// support and unit, and the produced sludge its support and fraction.

#include "exchange/sandre/core/ExportRun.h"
#include "exchange/sandre/core/ImportXml.h"
#include "exchange/sandre/testsupport/SandreTestSupport.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/testsupport/TestDatabase.h"
#include "shell/core/Dump.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace quendal;
using namespace quendal::sandre;
using namespace quendal::sandretest;

namespace {

// The data of the golden fixture (organisations, plants, points,
// measurements, events, comments, destinations, reuse) without its own
// reference lists: the database keeps the starter's.
void loadFixtureData(db::Connection& c)
{
    static const QStringList data = {"L_INTERVENANT", "T_"};
    for (QString statement : db::splitStatements(QString::fromUtf8(readBytes(goldenPath(QStringLiteral("fixture.sql")))))) {
        statement = statement.trimmed();
        while (statement.startsWith(QLatin1String("--")))
            statement = statement.mid(statement.indexOf(QLatin1Char('\n')) + 1).trimmed();
        if (!statement.startsWith(QLatin1String("INSERT INTO ")))
            continue;
        const QString table = statement.mid(12);
        if (table.startsWith(data.at(0)) || table.startsWith(data.at(1)))
            c.exec(statement);
    }
}

ExportRequest requestOn(db::Connection& c, const QDate& today)
{
    ExportRequest r;
    db::Query q(c, QStringLiteral("SELECT S_ID,S_NOM FROM T_STEP ORDER BY S_NOM"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        r.selected << int(r.plants.size());
        r.plants.append({q.field(QStringLiteral("S_ID")).toString(), q.field(QStringLiteral("S_NOM")).toString()});
    }
    r.choice.period = {QDate(2023, 1, 1), QDate(2023, 12, 31)};
    r.choice.stations = true;
    r.choice.autosurveillance = true;
    r.choice.rsde = true;
    r.choice.networks = true;
    r.choice.version = 4;
    r.choice.author = QStringLiteral("Jeanne Martin");
    r.choice.today = today;
    return r;
}

QByteArray exportOn(db::Connection& c, const QDate& today)
{
    const ExportResult exported = runExport(c, requestOn(c, today));
    if (!exported.done || exported.documents.size() != 1)
        return {};
    return readBytes(exported.documents.first().xml);
}

// An element of a document read back, with its text and its children.
struct Node {
    QString name;
    QString text;
    std::vector<std::unique_ptr<Node>> children;

    const Node* child(const QString& childName) const
    {
        for (const auto& c : children)
            if (c->name == childName)
                return c.get();
        return nullptr;
    }
    // The text of a descendant ("Support/CdSupport"), empty when absent.
    QString at(const QString& path) const
    {
        const Node* n = this;
        for (const QString& step : path.split(QLatin1Char('/'))) {
            n = n->child(step);
            if (!n)
                return {};
        }
        return n->text;
    }
};

std::unique_ptr<Node> readTree(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    auto root = std::make_unique<Node>();
    std::vector<Node*> open{root.get()};
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            auto node = std::make_unique<Node>();
            node->name = reader.name().toString();
            Node* raw = node.get();
            open.back()->children.push_back(std::move(node));
            open.push_back(raw);
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            open.back()->text += reader.text();
        } else if (reader.isEndElement()) {
            open.pop_back();
        }
    }
    if (reader.hasError())
        ADD_FAILURE() << "unreadable document: " << reader.errorString().toStdString();
    return root;
}

// What tells apart two elements of the same name under one parent.
const QHash<QString, QStringList>& elementKeys()
{
    static const QHash<QString, QStringList> keys = {
        {QStringLiteral("OuvrageDepollution"), {QStringLiteral("CdOuvrageDepollution")}},
        {QStringLiteral("SystemeCollecte"), {QStringLiteral("CdSystemeCollecte")}},
        {QStringLiteral("PointMesure"), {QStringLiteral("NumeroPointMesure")}},
        {QStringLiteral("Prlvt"), {QStringLiteral("DatePrlvt"), QStringLiteral("Support/CdSupport")}},
        {QStringLiteral("Analyse"),
         {QStringLiteral("Parametre/CdParametre"), QStringLiteral("FractionAnalysee/CdFractionAnalysee"),
          QStringLiteral("FinaliteAnalyse")}},
        {QStringLiteral("ValeurCaracteristiqueRejet"),
         {QStringLiteral("DateFinPeriodeReference"), QStringLiteral("PeriodeCalcul"),
          QStringLiteral("Parametre/CdParametre"), QStringLiteral("Support/CdSupport"),
          QStringLiteral("Destination/TypeOuvrageAval"), QStringLiteral("Destination/CdOuvrageAval")}},
        {QStringLiteral("EvenOuvrageAssainissement"),
         {QStringLiteral("DateEvenOuvrageAssainissement"), QStringLiteral("TypeEvenOuvrageAssainissement"),
          QStringLiteral("Finalite")}},
        {QStringLiteral("EvenPointMesure"),
         {QStringLiteral("DateEvenPointMesure"), QStringLiteral("TypeEvenPointMesure"), QStringLiteral("Finalite")}},
        {QStringLiteral("CommentairesGlobaux"),
         {QStringLiteral("DateDebPeriode"), QStringLiteral("DateFinPeriode"), QStringLiteral("Finalite")}},
    };
    return keys;
}

// Every element holding a value, in document order, as
// "FctAssain/OuvrageDepollution[033000000001]/PointMesure[2]/.../RsAnalyse = 25".
void leafLines(const Node& node, const QString& path, QStringList& out)
{
    for (const auto& c : node.children) {
        QString segment = c->name;
        const auto keys = elementKeys().constFind(c->name);
        if (keys != elementKeys().cend()) {
            QStringList values;
            for (const QString& key : *keys)
                values << c->at(key);
            segment += QLatin1Char('[') + values.join(QLatin1Char('|')) + QLatin1Char(']');
        }
        const QString childPath = path.isEmpty() ? segment : path + QLatin1Char('/') + segment;
        if (c->children.empty())
            out << childPath + QStringLiteral(" = ") + c->text;
        else
            leafLines(*c, childPath, out);
    }
}

QStringList documentLines(const QByteArray& bytes)
{
    QStringList out;
    leafLines(*readTree(bytes), QString(), out);
    return out;
}

// The lines of `a` a longest common subsequence with `b` leaves out
// (`removed`) and those of `b` it leaves out (`added`): what changes the
// first document into the second, its order kept.
struct LineDiff {
    QStringList removed, added;
};

LineDiff diffLines(const QStringList& a, const QStringList& b)
{
    const qsizetype n = a.size(), m = b.size();
    std::vector<int> common(size_t((n + 1) * (m + 1)), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> int& { return common[size_t(i * (m + 1) + j)]; };
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) = a.at(i) == b.at(j) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    LineDiff d;
    qsizetype i = 0, j = 0;
    while (i < n && j < m) {
        if (a.at(i) == b.at(j)) {
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            d.removed << a.at(i++);
        } else {
            d.added << b.at(j++);
        }
    }
    while (i < n)
        d.removed << a.at(i++);
    while (j < m)
        d.added << b.at(j++);
    return d;
}

class ExchangeRoundTripTest : public SandreDbTest {
protected:
    // A database holding only the starter reference, the data module (the
    // lookups, the folders) on it.
    std::unique_ptr<db::Connection> starterDatabase(testsupport::TestDatabase& database)
    {
        auto connection = database.connect();
        LoadStarterReference(*connection);
        module.connect(database.params());
        return connection;
    }

    ImportReport importInto(db::Connection& target, const QByteArray& document, const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(document);
        file.close();
        ImportRequest request;
        request.aFileName = path;
        request.chosenFile = path;
        request.folderMode = true;
        request.RorC = QStringLiteral("R");
        request.Recalcul = false;
        request.workstation = QStringLiteral("POSTE1");
        request.logFolder = dir.path();
        return ImportXML(target, request);
    }
};

} // namespace

// A new database exports what leaves its works with the SANDRE support of
// each nature, in the SANDRE unit of each parameter, its dry matter and
// masses (stored in tonnes) in kilograms, a by-product's volume (in cubic
// metres) and dry matter under their own parameters (an older row whose
// parameter is none of the characteristic values' as a mass); and the
// samples of the produced sludge, typed with what the starter lists give a
// new value, with their support, fraction and unit.
TEST_F(ExchangeRoundTripTest, TheStarterReferenceGivesWhatLeavesAWorkAndTheSludgeSamplesTheirSupportUnitAndFraction)
{
    testsupport::TestDatabase database(QStringLiteral("qt_sandre_starter_values"));
    const auto base = starterDatabase(database);
    base->exec(QStringLiteral(
        "INSERT INTO L_INTERVENANT (CODE_INTERVENANT, CODE_SIRET, NOM) VALUES (1, '73282932000074', 'Syndicat');"));
    base->exec(QStringLiteral("INSERT INTO T_CONFIGURATION (CODE_INTERVENANT, TYPE_CONFIG) VALUES (1, 'S')"));
    base->exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM, S_C_INSEE) VALUES ('033000000001', 'Station', '33063')"));
    base->exec(QStringLiteral("INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, PMO_LIBELLE, PMO_LOC_GLOBALE, CODE_OUVRAGE, "
                            "TYPE_OUVRAGE, TYPE_OUVRAGE_LOC) VALUES (1, '1', 'Boues', 'A6', '033000000001', 'STEP', '3')"));
    // Values typed at the sludge point: the support and the fraction of its
    // location, the unit of the parameter's sludge set.
    for (const char* param : {"1799", "1305", "1350"})
        base->exec(QStringLiteral(
                     "INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, VALEUR, CODE_REM, "
                     "INSITUANALYSE, SUPPORT, F_ANALYSEE, CODE_U) SELECT 1, '2023-05-03', '1', P.CODE, 12, '1', "
                     "P.INSITUANALYSE, L.SUPPORT, L.F_ANALYSEE, U.CODE_UNITE_TB FROM L_PARAM_AS P, L_TYPE_LOCPT L, "
                     "L_J_PARAM_UNITE U WHERE (P.CODE = :P) AND (L.CODE = 'A6') AND (U.CODE = P.CODE)"),
                 {{QStringLiteral("P"), QString::fromLatin1(param)}});
    // One connection per nature of what leaves the plant.
    for (int nature = 2; nature <= 6; ++nature)
        base->exec(QStringLiteral("INSERT INTO T_CONNEXION (CODE_CONNEXION, CODE_OUVRAGE_AMONT, TYPE_OUVRAGE_AMONT, "
                                "TYPE_OUVRAGE_AVAL, CODE_OUVRAGE_AVAL, NATURE_FLUX) VALUES (%1, '033000000001', '4', "
                                "'I', 'INC001', '%1')")
                     .arg(nature));
    base->exec(QStringLiteral("INSERT INTO T_DEST_BOUES (CODE_CONNEXION, DATE_DEBUT, PERIODE, MS, MASSE, VOLUME) "
                            "VALUES (2, '2023-03-31', '1', 2.5, 32.7, 10)"));
    for (int nature = 3; nature <= 6; ++nature)
        base->exec(QStringLiteral("INSERT INTO T_SOUS_PRODUITS (CODE_CONNEXION, CODE_PARAM, DATE_DEBUT, PERIODE, "
                                "VAL_CARACT) VALUES (%1, '1099', '2023-04-30', '1', %1.25)")
                     .arg(nature));
    base->exec(QStringLiteral("INSERT INTO T_SOUS_PRODUITS (CODE_CONNEXION, CODE_PARAM, DATE_DEBUT, PERIODE, VAL_CARACT) "
                              "VALUES (4, '1098', '2023-04-30', '1', 3.3), (5, '1799', '2023-04-30', '1', 0.4), "
                              "(5, '', '2023-05-31', '1', 0.5)"));
    base->exec(QStringLiteral("INSERT INTO T_REUT (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TYPE_REUT, ANNEE, VALEUR_REUT) "
                            "VALUES ('033000000001', 'STEP', '3', 'AGRI', 2023, 1500.5)"));

    const QStringList lines = documentLines(exportOn(*base, QDate(2024, 3, 15)));
    ASSERT_FALSE(lines.isEmpty());
    const QString plant = QStringLiteral("OuvrageDepollution[033000000001]/");
    const auto value = [&](const QString& element) {
        const QString start = QStringLiteral("FctAssain/") + plant + element + QStringLiteral(" = ");
        QStringList found;
        for (const QString& line : lines)
            if (line.startsWith(start))
                found << line.mid(start.size());
        return found;
    };
    // Nature, parameter, what the document carries: support, value, unit.
    struct Case {
        const char* element;
        QStringList expected;
    };
    const Case cases[] = {
        {"ValeurCaracteristiqueRejet[2023-03-31|1|1799|31|I|INC001]/ValeurCaracteristique", {"2500"}},
        {"ValeurCaracteristiqueRejet[2023-03-31|1|1799|31|I|INC001]/UniteMesure/CdUniteMesure", {"67"}},
        {"ValeurCaracteristiqueRejet[2023-03-31|1|1099|31|I|INC001]/ValeurCaracteristique", {"32700"}},
        {"ValeurCaracteristiqueRejet[2023-03-31|1|1099|31|I|INC001]/UniteMesure/CdUniteMesure", {"67"}},
        {"ValeurCaracteristiqueRejet[2023-03-31|1|1098|31|I|INC001]/ValeurCaracteristique", {"10"}},
        {"ValeurCaracteristiqueRejet[2023-03-31|1|1098|31|I|INC001]/UniteMesure/CdUniteMesure", {"115"}},
        // Oil and grease: no SANDRE support has that meaning.
        {"ValeurCaracteristiqueRejet[2023-04-30|1|1099||I|INC001]/ValeurCaracteristique", {"3250"}},
        {"ValeurCaracteristiqueRejet[2023-04-30|1|1099|32|I|INC001]/ValeurCaracteristique", {"4250"}},
        {"ValeurCaracteristiqueRejet[2023-04-30|1|1099|35|I|INC001]/ValeurCaracteristique", {"5250"}},
        {"ValeurCaracteristiqueRejet[2023-04-30|1|1099|36|I|INC001]/ValeurCaracteristique", {"6250"}},
        {"ValeurCaracteristiqueRejet[2023-04-30|1|1099|36|I|INC001]/UniteMesure/CdUniteMesure", {"67"}},
        // The sand's volume and the screenings' dry matter beside their
        // masses; screenings of an older row.
        {"ValeurCaracteristiqueRejet[2023-04-30|1|1098|32|I|INC001]/ValeurCaracteristique", {"3.3"}},
        {"ValeurCaracteristiqueRejet[2023-04-30|1|1098|32|I|INC001]/UniteMesure/CdUniteMesure", {"115"}},
        {"ValeurCaracteristiqueRejet[2023-04-30|1|1799|35|I|INC001]/ValeurCaracteristique", {"400"}},
        {"ValeurCaracteristiqueRejet[2023-04-30|1|1799|35|I|INC001]/UniteMesure/CdUniteMesure", {"67"}},
        {"ValeurCaracteristiqueRejet[2023-05-31|1|1099|35|I|INC001]/ValeurCaracteristique", {"500"}},
        {"ValeurCaracteristiqueRejet[2023-05-31|1|1099|35|I|INC001]/UniteMesure/CdUniteMesure", {"67"}},
        {"ValeurCaracteristiqueRejet[2023-12-31|365|1098|3|AGRI|]/ValeurCaracteristique", {"1500.5"}},
        {"ValeurCaracteristiqueRejet[2023-12-31|365|1098|3|AGRI|]/UniteMesure/CdUniteMesure", {"115"}},
        // The produced sludge: one sample, raw sewage sludge.
        {"PointMesure[1]/Prlvt[2023-05-03|31]/Support/CdSupport", {"31"}},
        {"PointMesure[1]/Prlvt[2023-05-03|31]/Analyse[1799|126|1]/UniteMesure/CdUniteMesure", {"67"}},
        {"PointMesure[1]/Prlvt[2023-05-03|31]/Analyse[1305|126|1]/UniteMesure/CdUniteMesure", {"129"}},
        {"PointMesure[1]/Prlvt[2023-05-03|31]/Analyse[1350|126|1]/UniteMesure/CdUniteMesure", {"129"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(QString::fromLatin1(c.element)), c.expected) << c.element;
    // No characteristic value without its unit, none but the oil and grease's
    // without its support; no analysis of the sludge without its fraction or
    // its unit.
    int characteristic = 0, sludge = 0;
    for (const QString& line : lines) {
        if (line.contains(QLatin1String("ValeurCaracteristiqueRejet[")) && line.endsWith(QLatin1String("CdUniteMesure = ")))
            ADD_FAILURE() << line.toStdString();
        if (line.contains(QLatin1String("/CdSupport = ")) && !line.contains(QLatin1String("|1099||I|INC001]"))) {
            EXPECT_FALSE(line.endsWith(QLatin1String(" = "))) << line.toStdString();
        }
        if (line.contains(QLatin1String("ValeurCaracteristiqueRejet[")) && line.endsWith(QLatin1String("/CdParametre = 1099")))
            ++characteristic;
        if (line.contains(QLatin1String("PointMesure[1]/")) && line.contains(QLatin1String("/Analyse["))) {
            EXPECT_FALSE(line.endsWith(QLatin1String("CdFractionAnalysee = "))
                         || line.endsWith(QLatin1String("CdUniteMesure = ")))
                << line.toStdString();
        }
        if (line.endsWith(QLatin1String("/CdFractionAnalysee = 126")))
            ++sludge;
    }
    EXPECT_EQ(characteristic, 6); // the sludge's mass and the five by-products' masses
    EXPECT_EQ(sludge, 3);
}

TEST_F(ExchangeRoundTripTest, AVersion4DocumentOfEveryKindComesBackTheSameFromANewDatabase)
{
    // The fixture's data over the starter reference, with what it lacks to
    // carry every kind: its micropollutant campaign on a substance of the
    // starter lists, the collection system's sample alone on its day (its
    // own sample whatever the grouping of a day's finalities), screenings
    // and sand as by-products, screenings read from another organisation's
    // file as a mass and a volume of one day, an event of type 5.
    testsupport::TestDatabase sourceDatabase(QStringLiteral("qt_sandre_round_source"));
    const auto source = starterDatabase(sourceDatabase);
    loadFixtureData(*source);
    source->exec(QStringLiteral("UPDATE T_MESURES_STEP SET CODE_PARAM = '1129' WHERE CODE_PARAM = '1387'"));
    source->exec(QStringLiteral(
        "UPDATE T_MESURES_STEP SET DATE_MESURE = DATE_MESURE + INTERVAL '2 days', DHPRLVT = DHPRLVT + INTERVAL '2 days', "
        "DHRECHANT = DHRECHANT + INTERVAL '2 days', DHANALYSE = DHANALYSE + INTERVAL '2 days' WHERE CODE_PTM = 10 AND "
        "FINALITE = '11'"));
    source->exec(QStringLiteral(
        "INSERT INTO T_CONNEXION (CODE_CONNEXION, CODE_OUVRAGE_AMONT, TYPE_OUVRAGE_AMONT, TYPE_OUVRAGE_AVAL, "
        "CODE_OUVRAGE_AVAL, NATURE_FLUX) VALUES (6, '033000000001', '4', 'I', 'INC001', '5'), "
        "(7, '033000000001', '4', 'I', 'INC001', '4')"));
    source->exec(QStringLiteral("INSERT INTO T_SOUS_PRODUITS (CODE_CONNEXION, CODE_PARAM, DATE_DEBUT, PERIODE, "
                                "VAL_CARACT) VALUES (6, '1099', '2023-10-31', '1', 3.2), (7, '1099', '2023-11-30', "
                                "'1', 0.75)"));
    source->exec(QStringLiteral("INSERT INTO T_SOUS_PRODUITS (CODE_CONNEXION, CODE_PARAM, DATE_DEBUT, PERIODE, "
                                "VAL_CARACT, SAISIE) VALUES (6, '1099', '2023-12-15', '1', 0.07, 'N'), (6, '1098', "
                                "'2023-12-15', '1', 3.3, 'N')"));
    source->exec(QStringLiteral("INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV, "
                                "COM_EV, FINALITE) VALUES ('033000000001', 'STEP', '3', '2023-04-15', '5', "
                                "'Visite de la police de l''eau', '1')"));
    const QByteArray first = exportOn(*source, QDate(2024, 3, 15));
    ASSERT_FALSE(first.isEmpty());

    testsupport::TestDatabase targetDatabase(QStringLiteral("qt_sandre_round_target"));
    const auto target = starterDatabase(targetDatabase);
    ImportReport report = importInto(*target, first, QStringLiteral("premier.xml"));
    ASSERT_EQ(report.outcome, ImportOutcome::Imported);
    EXPECT_EQ(report.ImportState, QStringLiteral("REMPLACER"));
    // The plants now exist: the collection system is created in the plant
    // card of those that carry it, and the file imported again (Replace).
    target->exec(QStringLiteral("UPDATE T_STEP SET SY_SANDRE = 'SC0001', SY_LIBELLE = 'Réseau de Fargue' WHERE S_ID "
                                "IN ('033000000001', '033000000002')"));
    report = importInto(*target, first, QStringLiteral("premier.xml"));
    ASSERT_EQ(report.outcome, ImportOutcome::Imported);
    {
        QFile log(report.logPath);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString logText = QString::fromUtf8(log.readAll());
        EXPECT_FALSE(logText.contains(QStringLiteral("Erreur"))) << logText.toStdString();
        EXPECT_FALSE(logText.contains(QStringLiteral("Nature du flux inconnu"))) << logText.toStdString();
    }
    // The installation is the emitter of its own files.
    target->exec(QStringLiteral("INSERT INTO T_CONFIGURATION (CODE_INTERVENANT, TYPE_CONFIG) SELECT CODE_INTERVENANT, "
                                "'S' FROM L_INTERVENANT WHERE CODE_SIRET = '73282932000074'"));

    // What leaves the plant comes back as it was stored: dry matter and
    // masses in tonnes, by-products (screenings among them) as by-products,
    // each under its parameter: a by-product's volume beside its mass.
    const QString sludge = QStringLiteral(
        "SELECT C.CODE_OUVRAGE_AMONT, C.TYPE_OUVRAGE_AVAL, C.NATURE_FLUX, B.DATE_DEBUT::date, B.PERIODE, "
        "COALESCE(B.MS, 0), COALESCE(B.MASSE, 0), COALESCE(B.VOLUME, 0) FROM T_DEST_BOUES B JOIN T_CONNEXION C ON "
        "C.CODE_CONNEXION = B.CODE_CONNEXION WHERE B.DATE_DEBUT IN ('2023-03-31', '2023-12-31') OR "
        "C.CODE_OUVRAGE_AMONT = 'SC0001' ORDER BY 1, 4, 5");
    const QString byProducts = QStringLiteral(
        "SELECT C.CODE_OUVRAGE_AMONT, C.TYPE_OUVRAGE_AVAL, C.CODE_OUVRAGE_AVAL, C.NATURE_FLUX, S.DATE_DEBUT::date, "
        "S.CODE_PARAM, S.VAL_CARACT FROM T_SOUS_PRODUITS S JOIN T_CONNEXION C ON C.CODE_CONNEXION = S.CODE_CONNEXION "
        "WHERE S.DATE_DEBUT >= '2023-01-01' ORDER BY 5, 4, 6");
    EXPECT_EQ(rowsOn(*target, sludge), rowsOn(*source, sludge));
    EXPECT_EQ(rowsOn(*target, byProducts), rowsOn(*source, byProducts));
    EXPECT_EQ(rowsOn(*target, QStringLiteral("SELECT COUNT(*) FROM T_DEST_BOUES B JOIN T_CONNEXION C ON "
                                             "C.CODE_CONNEXION = B.CODE_CONNEXION WHERE C.NATURE_FLUX <> '2'")),
              QStringList{QStringLiteral("0")});

    const QByteArray second = exportOn(*target, QDate(2024, 3, 16));
    ASSERT_FALSE(second.isEmpty());
    const QString creation = QStringLiteral("FctAssain/Scenario/DateCreationFichier = ");
    const QStringList a = documentLines(first), b = documentLines(second);
    EXPECT_TRUE(a.contains(creation + QStringLiteral("2024-03-15")));
    EXPECT_TRUE(b.contains(creation + QStringLiteral("2024-03-16")));

    // "-" an element of the first document the second lacks or holds
    // otherwise, "+" one the second holds instead; a line of the list is the
    // start of the lines it stands for.
    struct Expected {
        const char* reason;
        QStringList lines;
    };
    const QString plant = QStringLiteral("FctAssain/OuvrageDepollution[033000000001]/");
    const QString system = QStringLiteral("FctAssain/SystemeCollecte[SC0001]/");
    const QString campaign = plant + QStringLiteral("PointMesure[2]/Prlvt[2023-03-11|3]/Analyse[1129|23|11]/");
    const QString systemSample = system + QStringLiteral("PointMesure[R1]/Prlvt[2023-06-03|3]/");
    const QString systemCampaign = systemSample + QStringLiteral("Analyse[1129|23|11]/");
    const QString value = plant + QStringLiteral("ValeurCaracteristiqueRejet[");
    const Expected expected[] = {
        {"the day of the export", {"- FctAssain/Scenario/DateCreationFichier = 2024-03-15",
                                   "+ FctAssain/Scenario/DateCreationFichier = 2024-03-16"}},
        {"measurements are keyed by their day: of two samples of one day (08:00 and 14:00) the import keeps the "
         "first, and its values",
         {"- " + plant + "PointMesure[2]/Prlvt[2023-03-10|3]/"}},
        {"an analysis of the micropollutant campaign read by a plant's reader gets the reader's defaults: the "
         "approval \"1\" and the uncertainty 0 when the file has none, the result as quantification limit when it "
         "gives none",
         {"+ " + campaign + "AgreAna = 1", "+ " + campaign + "IncertAna = 0", "+ " + campaign + "LQAna = 0.05"}},
        {"the collection system's reader keeps none of the sample's own values (time, duration, sampler, "
         "conformity, accreditation) nor the reception of the sample, the approval and the uncertainty of its "
         "analyses: they come back empty or left out",
         {"- " + systemSample + "HeurePrlvt = 09:30:00", "+ " + systemSample + "HeurePrlvt = 00:00:00",
          "- " + systemSample + "DureePrlvt = 24:00:00", "+ " + systemSample + "DureePrlvt = ",
          "- " + systemSample + "Preleveur/", "- " + systemSample + "ConformitePrlvt = 1",
          "+ " + systemSample + "ConformitePrlvt = ", "- " + systemSample + "AccrePrlvt = 1",
          "+ " + systemSample + "AccrePrlvt = ", "- " + systemCampaign + "DateReceptionEchantillon = 2023-06-04",
          "- " + systemCampaign + "HeureReceptionEchantillon = 08:00:05", "- " + systemCampaign + "AgreAna = 1",
          "- " + systemCampaign + "IncertAna = 12.5"}},
        {"the comment of a characteristic value (the connection's) is not read",
         {"- " + value + "2023-03-31|1|1799|31|U|]/ComValeurCaracteristique = Epandage & co",
          "- " + value + "2023-03-31|1|1098|31|U|]/ComValeurCaracteristique = Epandage & co",
          "- " + value + "2023-12-31|365|1799|31|U|]/ComValeurCaracteristique = Epandage & co",
          "- " + value + "2023-12-31|365|1099|31|U|]/ComValeurCaracteristique = Epandage & co"}},
        {"an event of type 5 is read as a comment of its day",
         {"- " + plant + "EvenOuvrageAssainissement[2023-04-15|5|1]/",
          "+ " + plant + "CommentairesGlobaux[2023-04-15|2023-04-15|1]/"}},
        {"the collection system's reader keeps its code and name: its agglomeration is not read",
         {"- " + system + "AgglomerationAssainissement/"}},
    };

    // Both documents in their order: what the first holds and the second
    // does not, what the second holds instead; everything else is equal.
    const LineDiff diff = diffLines(a, b);
    QSet<QString> used;
    const auto check = [&](const QString& sign, const QStringList& found) {
        for (const QString& line : found) {
            bool listed = false;
            for (const Expected& e : expected)
                for (const QString& start : e.lines)
                    if (start.startsWith(sign) && line.startsWith(start.mid(2))) {
                        listed = true;
                        used.insert(start);
                    }
            EXPECT_TRUE(listed) << "unexpected difference: " << sign.toStdString() << line.toStdString();
        }
    };
    check(QStringLiteral("- "), diff.removed);
    check(QStringLiteral("+ "), diff.added);
    for (const Expected& e : expected)
        for (const QString& start : e.lines)
            EXPECT_TRUE(used.contains(start)) << "listed but not found (" << e.reason << "): " << start.toStdString();
}
