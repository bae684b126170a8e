/*
 * Rebuilds the daily overflow rows of T_MESURES_RESEAU for the collection systems' A1 and R1
 * points from their usable volume, duration, BOD5 and rain measurements, then reruns the network
 * conformity. UpdateTMESURESRESEAU lists the systems with systemsOf. For each system, SystemRun
 * reads the measurements into cells, plus the plant's inflow BOD5, previous-year means and S_J2
 * flags, then builds one DayRow per point, timestamp and finality. rebuildPlant then gets the
 * deletion of the system's rows in the period and writeRows, which skips rows still in the table.
 * Without a plant filter, rows of points outside every system are deleted too. CalculTCONFRESA
 * runs last.
 */
#include "engine/formulas/NetworkDays.h"

#include "engine/formulas/NetworkConformity.h"

#include "engine/results/CalcLog.h"
#include "engine/results/StepSupport.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "shell/core/ModuleDonnees.h"

#include <QDate>

#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace quendal::formulas {

namespace {

using results::CalcLogSection;

// The CODE_PARAM values read; paramOf maps them to the Param slots of a Cell.
const QString kVolume = QStringLiteral("1552");
const QString kDuration = QStringLiteral("1782");
const QString kBod5 = QStringLiteral("1313");
const QString kRain = QStringLiteral("1553");

bool isSet(const std::optional<QDateTime>& d)
{
    return d && d->isValid();
}

// The "0" date, for a missing bound.
QDateTime zeroDate()
{
    // Stands in for whichever bound is missing once a period is on: with only an end given, the
    // period runs from this date to that end.
    return db::naiveDateTime(QDate(1899, 12, 30));
}

// The measurements read count only when usable.
const QString kUsable = QStringLiteral("(A.QUALIF <> '2') AND (A.CODE_REM NOT IN ('0','5'))");

// The rows of a period (or of every day) and a protection, as a condition.
struct Selection {
    bool period = false;
    QDateTime debut, fin;
    bool protect = false;

    // Each part starts with " AND", so the text is appended after an existing WHERE. With protect,
    // only rows flagged "O" or "N" in both PLUIE and DEVERS match, so a DELETE using it leaves
    // rows with any other flag.
    QString condition(const QString& table) const
    {
        QString c;
        if (protect)
            c += QStringLiteral(" AND (%1.PLUIE IN ('O','N')) AND (%1.DEVERS IN ('O','N'))").arg(table);
        if (period)
            c += QStringLiteral(" AND (%1.DATE_MESURE BETWEEN :DEBUT AND :FIN)").arg(table);
        return c;
    }
    // Binds DEBUT and FIN only with a period, matching the placeholders that condition() adds only
    // then.
    void bind(db::Params& p) const
    {
        if (period) {
            p.insert(QStringLiteral("DEBUT"), debut);
            p.insert(QStringLiteral("FIN"), fin);
        }
    }
};

// A collection system and the plant whose settings and inflow it uses.
struct System {
    QString code;
    // The lowest S_ID sharing the system (see systemsOf). Its inflow, yearly BOD5 means and S_J2
    // flags serve every point of the system.
    QString plant;
};

// A row of T_MESURES_RESEAU as written.
struct DayRow {
    int ptm = 0;
    QDateTime date;
    QString finalite;
    // Empty when the volume row's value is NULL and on duration-only rows; written as NULL.
    std::optional<double> valeur;
    QString pluie;
    QString devers;
    // Stays 0 on duration-only rows.
    double flux = 0;
    double conc = 0;
    std::optional<double> tps;
};

// The usable measurements of one point, timestamp, finality and fraction.
struct Cell {
    QDateTime date;
    // Indexed by Param. An empty slot means no row for that parameter; a present slot may still
    // hold a NULL value.
    std::optional<QVariant> values[4]; // volume, duration, BOD5, rain: present when a row is
};

enum Param { Volume, Duration, Bod5, Rain };

// Any code other than the first three maps to Rain; readMeasures reads only the four codes, so
// only the rain code reaches that branch.
int paramOf(const QString& code)
{
    if (code == kVolume)
        return Volume;
    if (code == kDuration)
        return Duration;
    if (code == kBod5)
        return Bod5;
    return Rain;
}

// NULL, missing, zero and negative all give 0, so rain and BOD5 count only when strictly positive.
double positive(const std::optional<QVariant>& v)
{
    if (!v || v->isNull())
        return 0;
    const double x = v->toDouble();
    return x > 0 ? x : 0;
}

// A duration of -1 (or none) is no duration.
std::optional<double> duration(const std::optional<QVariant>& v)
{
    // -1 reads as no duration, the same as a missing or NULL one.
    if (!v || v->isNull() || v->toDouble() == -1)
        return std::nullopt;
    return v->toDouble();
}

// Fraction "23" gets order 0. Key places the order before the fraction text, so "23" sorts before
// every other fraction of the same point, time and finality.
int fractionOrder(const QString& fraction)
{
    return fraction == QLatin1String("23") ? 0 : 1;
}

class SystemRun {
public:
    SystemRun(db::Connection& c, const System& system, const Selection& selection)
        : m_c(c), m_system(system), m_selection(selection)
    {
    }

    // Both reads fill the members that the row builders look up, so they run before any row is
    // built.
    std::vector<DayRow> compute()
    {
        readMeasures();
        readPlant();
        // Each key's first row: phase 1 before phase 2, raw water first.
        std::map<std::tuple<int, qint64, QString>, DayRow> rows;
        // Phase 1 runs over every cell before phase 2 starts, so a volume row of any fraction wins
        // over a duration row for the same point, time and finality. Within a phase, the key order
        // puts fraction "23" first.
        for (int phase = 1; phase <= 2; ++phase)
            for (const auto& [key, cell] : m_cells) {
                const auto& [ptm, time, finalite, order, fraction] = key;
                Q_UNUSED(order);
                // Cells before the period's first day come only from the two extra days read for
                // rain; they serve pluie() lookups but get no row.
                if (m_selection.period && (cell.date < m_selection.debut || cell.date > m_selection.fin))
                    continue;
                const auto rowKey = std::make_tuple(ptm, time, finalite);
                if (rows.count(rowKey))
                    continue;
                if (auto row = phase == 1 ? volumeRow(key, cell) : durationRow(key, cell))
                    rows.emplace(rowKey, std::move(*row));
            }
        // The map is ordered by point, time and finality, so the rows come out in that order.
        std::vector<DayRow> out;
        out.reserve(rows.size());
        for (auto& [key, row] : rows)
            out.push_back(std::move(row));
        return out;
    }

private:
    using Key = std::tuple<int, qint64, QString, int, QString>; // point, time, finality, fraction order, fraction

    // Matches point, finality, fraction and the results::timeKey of the date; nullptr when no
    // measurement was read for that key.
    const Cell* cell(int ptm, const QDateTime& date, const QString& finalite, const QString& fraction) const
    {
        const auto it =
            m_cells.find(Key{ptm, results::timeKey(date), finalite, fractionOrder(fraction), fraction});
        return it == m_cells.end() ? nullptr : &it->second;
    }

    double rainOf(int ptm, const QDateTime& date, const QString& finalite, const QString& fraction) const
    {
        const Cell* c = cell(ptm, date, finalite, fraction);
        return c ? positive(c->values[Rain]) : 0;
    }

    // The BOD5 concentration of an overflow: its own, the plant's inflow of
    // the day, the plant's inflow of the year before, or 0.
    double concentration(const Key& key, const Cell& c) const
    {
        const auto& [ptm, time, finalite, order, fraction] = key;
        Q_UNUSED(ptm);
        Q_UNUSED(order);
        // Example: no own BOD5, no inflow row for that time, finality and fraction, and a
        // previous-year mean of 200 for that finality gives 200. With none of the three the
        // concentration is 0, and so is the flux.
        if (const double own = positive(c.values[Bod5]); own > 0)
            return own;
        // The inflow key ignores the point: every overflow point of the system at that time,
        // finality and fraction uses the plant's value.
        const auto inflow = m_inflow.find(std::make_tuple(time, finalite, fraction));
        if (inflow != m_inflow.end())
            return inflow->second;
        const auto previous = m_previousYear.find(std::make_pair(finalite, c.date.date().year() - 1));
        if (previous != m_previousYear.end())
            return previous->second;
        return 0;
    }

    QString pluie(const Key& key, const Cell& c) const
    {
        const auto& [ptm, time, finalite, order, fraction] = key;
        Q_UNUSED(time);
        Q_UNUSED(order);
        // An S_J2 of "O" for the cell's year stops the rain two days before from counting. A year
        // with no T_HIST_STEP row passes an empty flag, which lets it count.
        const auto flag = m_sj2.find(c.date.date().year());
        // The rain of the two days before is looked up with the same point, finality and fraction,
        // at the date moved back one and two days.
        return rainFlag(positive(c.values[Rain]), rainOf(ptm, c.date.addDays(-1), finalite, fraction),
                        rainOf(ptm, c.date.addDays(-2), finalite, fraction),
                        flag == m_sj2.end() ? QString() : flag->second);
    }

    std::optional<DayRow> volumeRow(const Key& key, const Cell& c) const
    {
        // A cell with a volume row gets a row here even when the value is NULL. valeur then stays
        // empty and the volume counts as 0, so devers is "N" and flux is 0.
        if (!c.values[Volume])
            return std::nullopt;
        const auto& [ptm, time, finalite, order, fraction] = key;
        Q_UNUSED(time);
        Q_UNUSED(order);
        Q_UNUSED(fraction);
        DayRow r;
        r.ptm = ptm;
        r.date = c.date;
        r.finalite = finalite;
        const QVariant& v = *c.values[Volume];
        if (!v.isNull())
            r.valeur = v.toDouble();
        const double volume = r.valeur.value_or(0);
        r.conc = concentration(key, c);
        // The duration always comes from the "23" cell at the same point, time and finality, even
        // when this cell is another fraction; without that cell, tps stays empty.
        if (const Cell* raw = cell(ptm, c.date, finalite, QStringLiteral("23")))
            r.tps = duration(raw->values[Duration]);
        r.pluie = pluie(key, c);
        r.devers = volume > 0 ? QStringLiteral("O") : QStringLiteral("N");
        // Example: conc 300 and volume 50 give a flux of 300 * 50 / 1000 = 15.
        r.flux = r.conc * volume / 1000;
        return r;
    }

    std::optional<DayRow> durationRow(const Key& key, const Cell& c) const
    {
        if (!c.values[Duration])
            return std::nullopt;
        const auto& [ptm, time, finalite, order, fraction] = key;
        Q_UNUSED(time);
        Q_UNUSED(order);
        Q_UNUSED(fraction);
        // A day with a raw-water volume is phase 1's.
        if (const Cell* raw = cell(ptm, c.date, finalite, QStringLiteral("23")); raw && raw->values[Volume])
            return std::nullopt;
        // A duration-only row has no valeur and a flux of 0, and devers is "N" whatever the
        // duration.
        DayRow r;
        r.ptm = ptm;
        r.date = c.date;
        r.finalite = finalite;
        r.conc = concentration(key, c);
        r.tps = duration(c.values[Duration]);
        r.pluie = pluie(key, c);
        r.devers = QStringLiteral("N");
        return r;
    }

    void readMeasures()
    {
        db::Params p{{QStringLiteral("SY"), m_system.code},
                     {QStringLiteral("PARAMS"), QVariant(QStringList{kVolume, kDuration, kBod5, kRain})}};
        QString sql = QStringLiteral(
            "SELECT A.CODE_PTM,A.DATE_MESURE,A.FINALITE,A.CODE_PARAM,A.F_ANALYSEE,A.VALEUR "
            "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) AND (B.CODE_OUVRAGE = :SY) "
            "AND (B.TYPE_OUVRAGE <> 'STEP') AND (B.TYPE_OUVRAGE_LOC = '2') AND (B.PMO_LOC_GLOBALE IN ('A1','R1')) "
            "AND (A.CODE_PARAM = ANY(:PARAMS)) AND ") + kUsable;
        if (m_selection.period) {
            // The rain of the two days before the first one is read too.
            sql += QStringLiteral(" AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN)");
            // Example: a period starting on day D reads from D - 2, so pluie() for D finds the
            // rain of D - 1 and D - 2; compute then drops those two earlier days.
            p.insert(QStringLiteral("DEBUT"), m_selection.debut.addDays(-2));
            p.insert(QStringLiteral("FIN"), m_selection.fin);
        }
        db::Query q(m_c, sql);
        q.bind(p);
        q.open();
        const int cPtm = q.fieldIndex(QStringLiteral("CODE_PTM"));
        const int cDate = q.fieldIndex(QStringLiteral("DATE_MESURE"));
        const int cFinalite = q.fieldIndex(QStringLiteral("FINALITE"));
        const int cParam = q.fieldIndex(QStringLiteral("CODE_PARAM"));
        const int cFraction = q.fieldIndex(QStringLiteral("F_ANALYSEE"));
        const int cValeur = q.fieldIndex(QStringLiteral("VALEUR"));
        for (q.first(); !q.eof(); q.next()) {
            const QDateTime date = q.field(cDate).toDateTime();
            const QString fraction = q.field(cFraction).toString();
            // Every parameter at one point, timestamp, finality and fraction shares one cell. A
            // second row for the same parameter replaces the first one's value.
            Cell& c = m_cells[Key{q.field(cPtm).toInt(), results::timeKey(date), q.field(cFinalite).toString(),
                                  fractionOrder(fraction), fraction}];
            c.date = date;
            c.values[paramOf(q.field(cParam).toString())] = q.field(cValeur).value();
        }
    }

    void readPlant()
    {
        const db::Params p{{QStringLiteral("S_ID"), m_system.plant}};
        {
            // The inflow BOD5 of each day; of several inflow points, the
            // lowest point's.
            db::Query q(m_c, QStringLiteral(
                "SELECT A.DATE_MESURE,A.FINALITE,A.F_ANALYSEE,A.VALEUR FROM T_MESURES_STEP A,T_PT_MESURE B "
                "WHERE (A.CODE_PTM = B.CODE_PTM) AND (B.PMO_LOC_GLOBALE = 'A3') AND (B.TYPE_OUVRAGE = 'STEP') "
                "AND (B.TYPE_OUVRAGE_LOC = '3') AND (B.CODE_OUVRAGE = :S_ID) AND (A.CODE_PARAM = '1313') "
                "AND (A.VALEUR > 0.0) AND ") + kUsable + QStringLiteral(" ORDER BY A.CODE_PTM"));
            q.bind(p);
            q.open();
            // emplace keeps the first value per key, so the ORDER BY CODE_PTM decides which
            // point's value stays.
            for (q.first(); !q.eof(); q.next())
                m_inflow.emplace(std::make_tuple(results::timeKey(q["DATE_MESURE"].toDateTime()),
                                                 q["FINALITE"].toString(), q["F_ANALYSEE"].toString()),
                                 q["VALEUR"].toDouble());
        }
        {
            db::Query q(m_c, QStringLiteral(
                "SELECT FINALITE,CAST(EXTRACT(YEAR FROM DATE_MESURE) AS integer) AS ANNEE,SUM(FA3) AS FA3,"
                "SUM(DA3) AS DA3 FROM T_RESULT_J WHERE (CODE_OUVR = :S_ID) AND (TYPE_OUVRAGE_LOC = '3') "
                "AND (TYPE_OUVRAGE = 'STEP') AND (CODE_PARAM = '1313') AND (FA3 <> -1) GROUP BY 1,2"));
            q.bind(p);
            q.open();
            for (q.first(); !q.eof(); q.next()) {
                // The yearly mean is SUM(FA3) / SUM(DA3) * 1000, kept only when the DA3 sum is
                // non-zero: FA3 summing 200 over a DA3 sum of 1000 gives 200. Rows with FA3 = -1
                // are left out of both sums.
                const double da3 = q["DA3"].isNull() ? 0 : q["DA3"].toDouble();
                if (da3 != 0)
                    m_previousYear.emplace(std::make_pair(q["FINALITE"].toString(), q["ANNEE"].toInt()),
                                           q["FA3"].toDouble() / da3 * 1000);
            }
        }
        {
            db::Query q(m_c, QStringLiteral("SELECT ANNEE_VALIDITE,S_J2 FROM T_HIST_STEP WHERE (S_ID = :S_ID)"));
            q.bind(p);
            q.open();
            // A later row for the same validity year replaces the earlier flag.
            for (q.first(); !q.eof(); q.next())
                m_sj2[q["ANNEE_VALIDITE"].toInt()] = q["S_J2"].toString();
        }
    }

    db::Connection& m_c;
    System m_system;
    Selection m_selection;
    std::map<Key, Cell> m_cells;
    std::map<std::tuple<qint64, QString, QString>, double> m_inflow; // time, finality, fraction
    std::map<std::pair<QString, int>, double> m_previousYear;       // finality, year
    std::map<int, QString> m_sj2;
};

std::vector<System> systemsOf(db::Connection& c, const results::CodeList& plants)
{
    // One row per non-blank system, with the lowest S_ID among all plants sharing it, even when
    // the filter selected another plant of that system.
    QString sql = QStringLiteral("SELECT SY_SANDRE,MIN(S_ID) AS S_ID FROM T_STEP WHERE (TRIM(SY_SANDRE) <> '')");
    if (!plants.isEmpty())
        sql += QStringLiteral(" AND (SY_SANDRE IN (SELECT SY_SANDRE FROM T_STEP WHERE S_ID = ANY(:STEPS)))");
    sql += QStringLiteral(" GROUP BY SY_SANDRE ORDER BY SY_SANDRE");
    db::Query q(c, sql);
    if (!plants.isEmpty())
        q.bind(QStringLiteral("STEPS"), results::codesParam(plants));
    q.open();
    std::vector<System> systems;
    for (q.first(); !q.eof(); q.next())
        systems.push_back(System{q["SY_SANDRE"].toString(), q["S_ID"].toString()});
    return systems;
}

// A parenthesised subquery of the system's non-plant points of location type '2'. Callers place it
// after "IN " and must bind :SY.
const QString kPointsOfSystem = QStringLiteral(
    "(SELECT P.CODE_PTM FROM T_PT_MESURE P WHERE (P.CODE_OUVRAGE = :SY) AND (P.TYPE_OUVRAGE <> 'STEP') "
    "AND (P.TYPE_OUVRAGE_LOC = '2'))");

void writeRows(db::Connection& c, CalcLogSection& log, const System& system, const Selection& selection,
               const std::vector<DayRow>& rows)
{
    // The days kept (reclassified by a user) are not written again.
    std::set<std::tuple<int, qint64, QString>> kept;
    {
        // Any row of the system's points still in the table, within the period when there is one
        // and whatever its flags, blocks a new row with the same point, time and finality. Nothing
        // is inserted twice for a key.
        db::Params p{{QStringLiteral("SY"), system.code}};
        selection.bind(p);
        db::Query q(c, QStringLiteral("SELECT R.CODE_PTM,R.DATE_MESURE,R.FINALITE FROM T_MESURES_RESEAU R "
                                      "WHERE (R.CODE_PTM IN ")
                           + kPointsOfSystem + QStringLiteral(")")
                           + (selection.period ? QStringLiteral(" AND (R.DATE_MESURE BETWEEN :DEBUT AND :FIN)")
                                               : QString()));
        q.bind(p);
        q.open();
        for (q.first(); !q.eof(); q.next())
            kept.emplace(q["CODE_PTM"].toInt(), results::timeKey(q["DATE_MESURE"].toDateTime()),
                         q["FINALITE"].toString());
    }
    db::BatchWriter w(c, QStringLiteral("t_mesures_reseau"),
                      {QStringLiteral("code_ptm"), QStringLiteral("date_mesure"), QStringLiteral("finalite"),
                       QStringLiteral("valeur"), QStringLiteral("pluie"), QStringLiteral("devers"),
                       QStringLiteral("commentaire"), QStringLiteral("flux"), QStringLiteral("conc"),
                       QStringLiteral("tps")});
    // Refused rows are logged in the section, identified by the first three columns: point, date
    // and finality.
    w.setRejectHandler(results::logRejects(log, QStringLiteral("T_MESURES_RESEAU"), {0, 1, 2}));
    for (const DayRow& r : rows) {
        if (kept.count(std::make_tuple(r.ptm, results::timeKey(r.date), r.finalite)))
            continue;
        w << r.ptm << r.date << r.finalite;
        if (r.valeur)
            w << *r.valeur;
        else
            w << nullptr;
        // commentaire is always written NULL.
        w << r.pluie << r.devers << nullptr << r.flux << r.conc;
        if (r.tps)
            w << *r.tps;
        else
            w << nullptr;
        w.endRow();
    }
    w.finish();
}

} // namespace

// Example: J = 0, J1 = 0, J2 = 3 gives "O" when S_J2 is "N" or empty, and "N" when it is "O". Any
// rain on the day or the day before gives "O" whatever S_J2.
QString rainFlag(double J, double J1, double J2, const QString& S_J2)
{
    if (J + J1 > 0)
        return QStringLiteral("O");
    if (S_J2 != QLatin1String("O") && J2 > 0)
        return QStringLiteral("O");
    return QStringLiteral("N");
}

void UpdateTMESURESRESEAU(db::Connection& connection, const results::CodeList& _Step,
                          const std::optional<QDateTime>& _DateDebut, const std::optional<QDateTime>& _DateFin,
                          bool Protect, bool _Log)
{
    Q_UNUSED(_Log); // the section is always written
    Selection selection;
    // Either bound turns the period on; the missing one becomes zeroDate().
    selection.period = isSet(_DateDebut) || isSet(_DateFin);
    selection.debut = isSet(_DateDebut) ? *_DateDebut : zeroDate();
    selection.fin = isSet(_DateFin) ? *_DateFin : zeroDate();
    selection.protect = Protect;

    // The period line is written only when a start date was given, though an end alone also sets a
    // period.
    CalcLogSection log(results::CalcSection::MesuresReseau,
                       isSet(_DateDebut) ? results::periodLine(selection.debut, selection.fin) : QString());
    const std::vector<System> systems = systemsOf(connection, _Step);
    results::StepProgress progress(QStringLiteral(" "), int(systems.size()),
                                   QStringLiteral("Calcul : Déversements & pluvio sur A1 & R1 (Phase 1)"));
    for (const System& system : systems) {
        progress.setText(QStringLiteral("Calcul : Déversements & pluvio sur A1 & R1 (Phase 1)"));
        // Every row of the system is computed in memory before rebuildPlant runs the delete and
        // the write.
        const std::vector<DayRow> rows = SystemRun(connection, system, selection).compute();
        progress.setText(QStringLiteral("Calcul : Déversements & pluvio sur A1 & R1 (Phase 2)"));
        // The delete uses the point subquery plus the period and protect condition; writeRows
        // checks its kept keys with the period only.
        results::rebuildPlant(
            connection, log, QStringLiteral("T_MESURES_RESEAU"), system.code,
            [&] {
                db::Params p{{QStringLiteral("SY"), system.code}};
                selection.bind(p);
                connection.exec(QStringLiteral("DELETE FROM T_MESURES_RESEAU R WHERE (R.CODE_PTM IN ")
                                    + kPointsOfSystem + QStringLiteral(")") + selection.condition(QStringLiteral("R")),
                                p);
            },
            [&] { writeRows(connection, log, system, selection, rows); });
        progress.step();
    }
    // Runs only without a plant filter and under the same period and protect condition. A failed
    // delete is logged, and the run goes on.
    if (_Step.isEmpty()) {
        // Every row goes: also those of points no plant's collection system
        // holds any more.
        db::Params p;
        selection.bind(p);
        QString error;
        if (!db::trySavepoint(
                connection,
                [&] {
                    connection.exec(QStringLiteral("DELETE FROM T_MESURES_RESEAU R WHERE NOT EXISTS (SELECT 1 "
                                                   "FROM T_PT_MESURE P,T_STEP S WHERE (P.CODE_PTM = R.CODE_PTM) "
                                                   "AND (P.TYPE_OUVRAGE <> 'STEP') AND (P.TYPE_OUVRAGE_LOC = '2') "
                                                   "AND (P.CODE_OUVRAGE = S.SY_SANDRE))")
                                        + selection.condition(QStringLiteral("R")),
                                    p);
                },
                &error))
            log.add(results::errorLine(QStringLiteral("Erreur lors de la suppression dans T_MESURES_RESEAU"), {},
                                       error));
    }
    progress.end();
    log.close();

    // With a start date, the years of the two bounds are judged. Otherwise 0 and 0 let
    // CalculTCONFRESA take the years of the measurements. Its log is always on.
    if (isSet(_DateDebut))
        CalculTCONFRESA(connection, _Step, selection.debut.date().year(), selection.fin.date().year(), true);
    else
        CalculTCONFRESA(connection, _Step, 0, 0, true);
}

void UpdateTMESURESRESEAU(const results::CodeList& _Step, const std::optional<QDateTime>& _DateDebut,
                          const std::optional<QDateTime>& _DateFin, bool Protect, bool _Log)
{
    // Runs the same update on the connection returned by dataConnection().
    UpdateTMESURESRESEAU(dataConnection(), _Step, _DateDebut, _DateFin, Protect, _Log);
}

} // namespace quendal::formulas
