/*
 * Counts, through parameterised COUNT(*) statements, the rows a plant or its collection system has
 * in the chosen period, and turns those counts into the export window's yes/no checks. The plant
 * and network templates take a work condition through %1, and plant statements also get the
 * choice's finality condition appended. count binds the code, then binds either the period's years
 * or its datetime bounds. The object holds references to the connection and the choice, so both
 * must outlive it.
 */
#include "exchange/sandre/core/ExportChecks.h"

#include "platform/db/Query.h"

namespace quendal::sandre {

namespace {

// Only points whose location category is not 'P' count; %1 takes the work condition, and the
// period is half-open, from DEBUT up to but excluding FIN.
const QString kMeasurements = QStringLiteral(
    "SELECT COUNT(*) AS TOTAL FROM T_MESURES_STEP A,T_PT_MESURE B,L_TYPE_LOCPT C WHERE (A.CODE_PTM = B.CODE_PTM) AND"
    " (B.PMO_LOC_GLOBALE = C.CODE) AND (C.CATEGORIE <> 'P') AND (B.CODE_OUVRAGE = :CODE) AND %1 AND"
    " (A.DATE_MESURE >= :DEBUT) AND (A.DATE_MESURE < :FIN)");
const QString kEvents = QStringLiteral(
    "SELECT COUNT(*) AS TOTAL FROM T_EVENEMENT WHERE (CODE_OUVR = :CODE) AND %1 AND (DATE_EV >= :DEBUT) AND"
    " (DATE_EV < :FIN)");
// A comment counts when its span overlaps the period: it ends on or after the start and begins
// before the end bound.
const QString kComments = QStringLiteral(
    "SELECT COUNT(*) AS TOTAL FROM T_COMMENTAIRE WHERE (CODE_OUVRAGE = :CODE) AND %1 AND (DATE_FIN >= :DEBUT) AND"
    " (DATE_DEBUT < :FIN)");
// These statements have no %1: sludge and by-products go by the connection's upstream work, with
// no work-kind or finality condition, so plants and networks run the same statement.
const QString kSludge = QStringLiteral(
    "SELECT COUNT(*) AS TOTAL FROM T_DEST_BOUES A,T_CONNEXION B WHERE (A.CODE_CONNEXION = B.CODE_CONNEXION) AND"
    " (B.CODE_OUVRAGE_AMONT = :CODE) AND (A.DATE_DEBUT >= :DEBUT) AND (A.DATE_DEBUT < :FIN)");
const QString kByProducts = QStringLiteral(
    "SELECT COUNT(*) AS TOTAL FROM T_SOUS_PRODUITS A,T_CONNEXION B WHERE (A.CODE_CONNEXION = B.CODE_CONNEXION) AND"
    " (B.CODE_OUVRAGE_AMONT = :CODE) AND (A.DATE_DEBUT >= :DEBUT) AND (A.DATE_DEBUT < :FIN)");
// Reuse goes by whole years, and BETWEEN includes both ends.
const QString kReuse = QStringLiteral(
    "SELECT COUNT(*) AS TOTAL FROM T_REUT WHERE (S_ID = :CODE) AND (TYPE_OUVRAGE = 'STEP') AND"
    " (TYPE_OUVRAGE_LOC = '3') AND (ANNEE BETWEEN :DEBUT AND :FIN)");

// The work conditions of a plant's rows and of a collection system's.
QString plantWork(const QString& prefix)
{
    // The prefix qualifies the columns: "B." inside kMeasurements, empty in the single-table
    // statements.
    return QStringLiteral("(%1TYPE_OUVRAGE = 'STEP') AND (%1TYPE_OUVRAGE_LOC = '3')").arg(prefix);
}
QString networkWork(const QString& prefix)
{
    return QStringLiteral("(%1TYPE_OUVRAGE <> 'STEP') AND (%1TYPE_OUVRAGE_LOC = '2')").arg(prefix);
}

} // namespace

ExportChecks::ExportChecks(db::Connection& connection, const ExportChoice& choice)
    : m_connection(connection), m_choice(choice)
{
}

qint64 ExportChecks::count(const QString& sql, const QString& code, bool years)
{
    db::Query q(m_connection, sql);
    q.bind(QStringLiteral("CODE"), code);
    if (years) {
        // Years mode: a period from 2023-03-01 to 2024-02-29 binds 2023 and 2024, so reuse of both
        // whole years counts.
        q.bind(QStringLiteral("DEBUT"), m_choice.period.start.year()).bind(QStringLiteral("FIN"), m_choice.period.end.year());
    } else {
        // from() and until() make the last day count whole.
        q.bind(QStringLiteral("DEBUT"), m_choice.from()).bind(QStringLiteral("FIN"), m_choice.until());
    }
    q.open();
    // A query with no row reads as zero.
    return q.isEmpty() ? 0 : q.field(QStringLiteral("TOTAL")).toLongLong();
}

PlantCounts ExportChecks::plantCounts(const QString& plant)
{
    PlantCounts c;
    // The finality condition starts with " AND", so it can only follow the whole template, whose
    // last condition is the period; with both finalities it is empty.
    c.measurements = count(kMeasurements.arg(plantWork(QStringLiteral("B.")))
                               + m_choice.plantFinalityCondition(QStringLiteral("A.FINALITE")),
                           plant);
    c.events = count(kEvents.arg(plantWork(QString())) + m_choice.plantFinalityCondition(QStringLiteral("FINALITE")), plant);
    c.comments = count(kComments.arg(plantWork(QString())) + m_choice.plantFinalityCondition(QStringLiteral("FINALITE")),
                       plant);
    c.sludge = count(kSludge, plant);
    c.byProducts = count(kByProducts, plant);
    // Only a plant counts reuse, and by years.
    c.reuse = count(kReuse, plant, true);
    return c;
}

NetworkCounts ExportChecks::networkCounts(const QString& system)
{
    NetworkCounts c;
    c.measurements = count(kMeasurements.arg(networkWork(QStringLiteral("B."))), system);
    c.events = count(kEvents.arg(networkWork(QString())), system);
    c.comments = count(kComments.arg(networkWork(QString())), system);
    c.sludge = count(kSludge, system);
    c.byProducts = count(kByProducts, system);
    return c;
}

QString ExportChecks::collectionSystem(const QString& plant)
{
    // When a plant id has several rows, ORDER BY S_TYPE decides which row's code is read.
    return m_connection
        .scalar(QStringLiteral("SELECT SY_SANDRE FROM T_STEP WHERE (S_ID = :S_ID) ORDER BY S_TYPE"),
                {{QStringLiteral("S_ID"), plant}})
        .toString();
}

bool ExportChecks::CheckaInsee(const QString& plant)
{
    // A commune code made only of blanks counts as missing.
    return !m_connection
                .scalar(QStringLiteral("SELECT S_C_INSEE FROM T_STEP WHERE (S_ID = :S_ID) ORDER BY S_TYPE"),
                        {{QStringLiteral("S_ID"), plant}})
                .toString()
                .trimmed()
                .isEmpty();
}

bool ExportChecks::CheckaData(const QString& plant)
{
    // The finality filter is applied inside plantCounts; here only "Stations" gates.
    return m_choice.exportsPlants() && plantCounts(plant).total() != 0;
}

bool ExportChecks::CheckaDataRes(const QString& plant)
{
    if (!m_choice.networks)
        return false;
    const QString system = collectionSystem(plant);
    // Without a collection system code the counts are skipped and the plant reads as having no
    // network data.
    return !system.isEmpty() && networkCounts(system).total() != 0;
}

bool ExportChecks::CheckInsee(const QList<ExportPlant>& plants, const QList<int>& selected)
{
    // A list of one plant is checked whatever the selection holds.
    if (plants.size() == 1)
        return CheckaInsee(plants.first().code);
    // selected holds indexes into plants, and at() needs each one to be in range.
    for (int i : selected)
        if (CheckaInsee(plants.at(i).code))
            return true;
    return false;
}

bool ExportChecks::CheckData(const QList<ExportPlant>& plants, const QList<int>& selected)
{
    // Plant data is tried first; the collection system lookup runs only when the plant has none.
    const auto hasData = [this](const QString& plant) { return CheckaData(plant) || CheckaDataRes(plant); };
    if (plants.size() == 1)
        return hasData(plants.first().code);
    for (int i : selected)
        if (hasData(plants.at(i).code))
            return true;
    return false;
}

} // namespace quendal::sandre
