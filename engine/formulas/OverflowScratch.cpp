/*
 * Builds the overflow scratch rows of a collection system and writes them under a workstation
 * name. OverflowSources reads every source once into maps keyed by point and by day, where a day
 * is its midnight in milliseconds since the epoch. combined() or separate() then builds one row
 * per point and day in memory, and writeOverflowRows empties the name's three tables and writes
 * those rows in batches. Fill_P_DO and Fill_P_DOS run the read and the write in one transaction,
 * after taking the name's lock. ComblementDO fills the empty years either on the rows in memory or
 * with SQL on the tables.
 */
#include "engine/formulas/OverflowScratch.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "shell/core/ModuleDonnees.h"

#include <QDate>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

namespace quendal::formulas {

namespace {

using Number = std::optional<double>;

// Runs one statement of a fill; a failure undoes it alone and goes to
// `errors`.
void tryExec(db::Connection& c, const QString& sql, const db::Params& params, QStringList* errors)
{
    // trySavepoint returns false with the server's message when the statement fails, and only that
    // statement is undone. The message is dropped when `errors` is null.
    QString error;
    if (!db::trySavepoint(c, [&] { c.exec(sql, params); }, &error) && errors)
        errors->append(error);
}

// The overflow points of a collection system that a fill takes, in code order.
QList<qint64> overflowPoints(db::Connection& c, const QString& sy, const QString& kind)
{
    // `kind` is pasted into the SQL text. It adds the network-type filter for the combined or
    // separate points. The ORDER BY makes every fill list its points in code order.
    db::Query q(c, QStringLiteral("SELECT CODE_PTM FROM T_PT_MESURE WHERE (CODE_OUVRAGE = :CODE_OUVRAGE) "
                                  "AND (TYPE_OUVRAGE <> 'STEP') AND (TYPE_OUVRAGE_LOC = '2') "
                                  "AND (PMO_LOC_GLOBALE = 'A1') AND %1 AND (PMO_ACTIF = 'O') ORDER BY CODE_PTM")
                       .arg(kind));
    q.bind(QStringLiteral("CODE_OUVRAGE"), sy);
    q.open();
    QList<qint64> points;
    for (q.first(); !q.eof(); q.next())
        points.append(q["CODE_PTM"].toLongLong());
    return points;
}

// A NULL column becomes an empty value rather than 0, so the later tests can tell "not measured"
// from zero.
Number numberOf(const db::Field& f)
{
    return f.isNull() ? Number() : Number(f.toDouble());
}

// An empty value is written as NULL.
QVariant variant(const Number& n)
{
    return n ? QVariant(*n) : QVariant();
}

// The days from 1 January of `first` to 31 December of `last`, at midnight.
std::vector<QDateTime> daysOf(int first, int last)
{
    // Both bounds are included. For example, daysOf(2019, 2023) gives 5 × 365 + 1 (for 29 February
    // 2020) = 1826 days. Each key is matched against the read maps by its milliseconds, so a
    // source row is found only when its date converts to the same midnight.
    std::vector<QDateTime> days;
    for (QDate d(first, 1, 1); d <= QDate(last, 12, 31); d = d.addDays(1))
        days.push_back(db::naiveDateTime(d));
    return days;
}

// "O" for an event, NULL otherwise.
QVariant flag(bool set)
{
    return set ? QVariant(QStringLiteral("O")) : QVariant();
}

// A reject handler that keeps the server's messages.
std::function<void(const db::RejectedRow&)> keepRejects(QStringList* errors)
{
    // The handler copies the pointer, so with a null `errors` the refused rows are skipped
    // silently and the batch goes on.
    return [errors](const db::RejectedRow& row) {
        if (errors)
            errors->append(row.message);
    };
}

bool isLeap(int year)
{
    return QDate::isLeapYear(year);
}

} // namespace

// Everything the constructor reads. combined() and separate() only read it, so one instance serves
// every year between `first` and `last`.
struct OverflowSources::Data {
    // The span that combined() and separate() accept; any other year raises.
    int first = 0, last = 0;
    // combinedPoints feed combined() and separatePoints feed separate(). An empty combinedPoints
    // makes the constructor skip the settings and plant reads.
    QList<qint64> combinedPoints, separatePoints;
    // The settings of each year: monitoring mode and share monitored.
    std::map<int, std::pair<QVariant, Number>> settings;
    // The plant's volumes and BOD5 of each day at its inflow and head
    // bypass.
    struct Plant {
        // Each field stays empty when the day had no matching measure at that location and
        // parameter.
        Number volA3, volA2, concA3, concA2;
    };
    // Keyed by day.
    std::map<qint64, Plant> plant;
    // The plant's mean inflow BOD5 of each year, as P_CONCA3N1 holds it.
    std::map<int, Number> previous;
    // The rainy days of the points: volume, BOD5 flux, duration.
    struct Rain {
        Number volume, flux, duration;
    };
    // Only days flagged as rainy appear, so a missing key means no overflow volume for that point
    // and day.
    std::map<std::pair<qint64, qint64>, Rain> rain;  // point, day
    // A set, so several events on one day count once.
    std::set<qint64> systemEvents;                   // days
    std::set<std::pair<qint64, qint64>> pointEvents; // point, day

    // Returns a pointer into the map, valid as long as this object lives. It is null when the
    // point had no rainy day.
    const Rain* rainOf(qint64 ptm, qint64 day) const
    {
        const auto it = rain.find({ptm, day});
        return it == rain.end() ? nullptr : &it->second;
    }
    bool systemEvent(qint64 day) const { return systemEvents.count(day) > 0; }
    bool pointEvent(qint64 ptm, qint64 day) const { return pointEvents.count({ptm, day}) > 0; }
};

// Every read is done here; a failed query raises out of the constructor.
OverflowSources::OverflowSources(db::Connection& connection, const QString& SY_SANDRE, const QString& S_ID, int first,
                                 int last)
    : d(std::make_unique<Data>())
{
    d->first = first;
    d->last = last;
    // Combined points are size class B or C with overflow type U.
    d->combinedPoints =
        overflowPoints(connection, SY_SANDRE, QStringLiteral("(PMO_TAILLE IN ('B','C')) AND (PMO_TYPE_DO = 'U')"));
    // Separate points are type S and flagged PMO_120 = 'O'.
    d->separatePoints =
        overflowPoints(connection, SY_SANDRE, QStringLiteral("(PMO_120 = 'O') AND (PMO_TYPE_DO = 'S')"));
    // The combined network's windows start four years before the first year.
    const int from = d->combinedPoints.isEmpty() ? first : first - 4;
    // One parameter set is shared by every query below. A1 and A2 bound the years; D1 and D2 bound
    // the dates.
    const db::Params p{{QStringLiteral("S_ID"), S_ID},
                       {QStringLiteral("SY"), SY_SANDRE},
                       {QStringLiteral("A1"), first - 4},
                       {QStringLiteral("A2"), last},
                       {QStringLiteral("D1"), db::naiveDateTime(QDate(from, 1, 1))},
                       {QStringLiteral("D2"), db::naiveDateTime(QDate(last, 12, 31))}};
    {
        // The plant's mean inflow BOD5 of each of the five years before each
        // year; a day marked -1 (no inflow flux) is not one of them.
        db::Query q(connection,
                    QStringLiteral("SELECT CAST(EXTRACT(YEAR FROM X.DATE_MESURE) AS integer) AS ANNEE,"
                                   "CASE WHEN SUM(X.DA3) <> 0 THEN SUM(X.FA3) / SUM(X.DA3) * 1000.0 ELSE 0.0 END AS MOY "
                                   "FROM T_RESULT_J X WHERE (X.CODE_OUVR = :S_ID) AND (X.TYPE_OUVRAGE_LOC = '3') "
                                   "AND (X.TYPE_OUVRAGE = 'STEP') AND (X.CODE_PARAM = '1313') "
                                   "AND (EXTRACT(YEAR FROM X.DATE_MESURE) BETWEEN (:A1 - 1) AND (:A2 - 1)) "
                                   "AND (X.FINALITE = '1') AND (X.FA3 <> -1) GROUP BY EXTRACT(YEAR FROM X.DATE_MESURE)"));
        // The years read are A1 - 1 to A2 - 1, that is first - 5 to last - 1. These are all the
        // years that combined() asks for with A in the span. The mean is the summed FA3 over the
        // summed DA3, times 1000, and 0 when the summed DA3 is 0. For example, FA3 50 and DA3 200
        // give 250.
        q.bind(p);
        q.open();
        for (q.first(); !q.eof(); q.next())
            d->previous[q["ANNEE"].toInt()] = numberOf(q["MOY"]);
    }
    // Settings and plant days serve only combined(), so they are not read when the system has no
    // combined points.
    if (!d->combinedPoints.isEmpty()) {
        {
            db::Query q(connection,
                        QStringLiteral("SELECT ANNEE_VALIDITE,PMO_SURVEILLANCE,PMO_PSURV FROM T_HIST_STEP "
                                       "WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2)"));
            q.bind(p);
            q.open();
            for (q.first(); !q.eof(); q.next())
                d->settings[q["ANNEE_VALIDITE"].toInt()] = {q["PMO_SURVEILLANCE"].value(), numberOf(q["PMO_PSURV"])};
        }
        // Several points of one location add their volumes and average their
        // concentrations.
        db::Query q(connection, QStringLiteral(
            "SELECT A.DATE_MESURE,"
            "SUM(A.VALEUR) FILTER (WHERE (B.PMO_LOC_GLOBALE = 'A3') AND (A.CODE_PARAM = '1552')) AS VOL_A3,"
            "SUM(A.VALEUR) FILTER (WHERE (B.PMO_LOC_GLOBALE = 'A2') AND (A.CODE_PARAM = '1552')) AS VOL_A2,"
            "AVG(A.VALEUR) FILTER (WHERE (B.PMO_LOC_GLOBALE = 'A3') AND (A.CODE_PARAM = '1313')) AS CONC_A3,"
            "AVG(A.VALEUR) FILTER (WHERE (B.PMO_LOC_GLOBALE = 'A2') AND (A.CODE_PARAM = '1313')) AS CONC_A2 "
            "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) AND (B.CODE_OUVRAGE = :S_ID) "
            "AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') AND (B.PMO_LOC_GLOBALE IN ('A2','A3')) "
            "AND (A.CODE_PARAM IN ('1552','1313')) AND (A.FINALITE = '1') AND (A.F_ANALYSEE = '23') "
            "AND (A.QUALIF <> '2') AND (A.CODE_REM NOT IN ('0','5')) AND (A.DATE_MESURE BETWEEN :D1 AND :D2) "
            "GROUP BY A.DATE_MESURE"));
        q.bind(p);
        q.open();
        for (q.first(); !q.eof(); q.next())
            d->plant[q["DATE_MESURE"].toDateTime().toMSecsSinceEpoch()] = Data::Plant{
                numberOf(q["VOL_A3"]), numberOf(q["VOL_A2"]), numberOf(q["CONC_A3"]), numberOf(q["CONC_A2"])};
    }
    // With no points at all, the rain and event maps stay empty and both builders still produce
    // their day rows.
    const QList<qint64> points = d->combinedPoints + d->separatePoints;
    if (points.isEmpty())
        return;
    db::Params e = p;
    // The points are bound as one array parameter for the ANY(...) tests.
    e.insert(QStringLiteral("PTMS"), QVariant::fromValue(points));
    {
        // A rainy day: rain seen ("O") or set by a user ("P"), of
        // self-monitoring.
        db::Query q(connection, QStringLiteral("SELECT CODE_PTM,DATE_MESURE,VALEUR,FLUX,TPS FROM T_MESURES_RESEAU "
                                               "WHERE (CODE_PTM = ANY(:PTMS)) AND (FINALITE = '1') "
                                               "AND (PLUIE IN ('P','O')) AND (DATE_MESURE BETWEEN :D1 AND :D2)"));
        q.bind(e);
        q.open();
        // The columns are looked up once, so the loop over the rainy days reads them by position.
        const int cPtm = q.fieldIndex(QStringLiteral("CODE_PTM"));
        const int cDate = q.fieldIndex(QStringLiteral("DATE_MESURE"));
        const int cValeur = q.fieldIndex(QStringLiteral("VALEUR"));
        const int cFlux = q.fieldIndex(QStringLiteral("FLUX"));
        const int cTps = q.fieldIndex(QStringLiteral("TPS"));
        for (q.first(); !q.eof(); q.next())
            d->rain[{q.field(cPtm).toLongLong(), q.field(cDate).toDateTime().toMSecsSinceEpoch()}] =
                Data::Rain{numberOf(q.field(cValeur)), numberOf(q.field(cFlux)), numberOf(q.field(cTps))};
    }
    {
        // The exceptional events that count, of the system and of the points.
        db::Query q(connection, QStringLiteral(
            "SELECT V.DATE_EV FROM T_EVENEMENT V,L_TYPE_EVT T WHERE (V.TYPE_EV = T.TYPE_EV) AND (T.NATURE = 'E') "
            "AND (V.CODE_OUVR = :SY) AND (V.TYPE_OUVRAGE <> 'STEP') AND (V.TYPE_OUVRAGE_LOC = '2') "
            "AND (V.FINALITE = '1') AND (V.DECLASS_EVT = 'N') AND (V.DATE_EV BETWEEN :D1 AND :D2)"));
        q.bind(e);
        q.open();
        for (q.first(); !q.eof(); q.next())
            d->systemEvents.insert(q["DATE_EV"].toDateTime().toMSecsSinceEpoch());
    }
    {
        // The same filter for events attached to one of the points.
        db::Query q(connection, QStringLiteral(
            "SELECT V.CODE_PTM,V.DATE_EV FROM T_EVT_PTM V,L_TYPE_EVT T WHERE (V.TYPE_EV = T.TYPE_EV) "
            "AND (T.NATURE = 'E') AND (V.CODE_PTM = ANY(:PTMS)) AND (V.FINALITE = '1') AND (V.DECLASS_EVT = 'N') "
            "AND (V.DATE_EV BETWEEN :D1 AND :D2)"));
        q.bind(e);
        q.open();
        for (q.first(); !q.eof(); q.next())
            d->pointEvents.insert({q["CODE_PTM"].toLongLong(), q["DATE_EV"].toDateTime().toMSecsSinceEpoch()});
    }
}

// Defined here, where Data is complete, because unique_ptr needs the full type to delete it.
OverflowSources::~OverflowSources() = default;

// Builds five years of days per combined point, from A - 4 to A, plus their yearly rows and the
// plant's previous-year means.
OverflowRows OverflowSources::combined(int A) const
{
    if (A < d->first || A > d->last)
        throw std::invalid_argument("OverflowSources: année hors de la période lue");
    OverflowRows rows;
    // Years missing from `previous` give no row, so P_CONCA3N1 can hold fewer than five rows.
    for (int year = A - 5; year <= A - 1; ++year)
        if (const auto pr = d->previous.find(year); pr != d->previous.end())
            rows.P_CONCA3N1.emplace_back(year, pr->second);
    // Without combined points, only the yearly means are returned.
    if (d->combinedPoints.isEmpty())
        return rows;

    // The flux is volume × concentration / 1000, empty if either input is empty. For example, 2000
    // and 300 give 600.
    const auto flux = [](const Number& volume, const Number& conc) {
        return volume && conc ? Number(*volume * *conc / 1000.0) : Number();
    };
    // Each point's yearly count and total.
    struct Year {
        int counted = 0;
        Number total;
    };
    // A map, so P_DO_AN comes out in point order, then year order.
    std::map<std::pair<qint64, int>, Year> years;
    const std::vector<QDateTime> days = daysOf(A - 4, A);
    // The exact count of rows pushed below: points × days.
    rows.P_DO.reserve(size_t(d->combinedPoints.size()) * days.size());
    for (qint64 ptm : d->combinedPoints) {
        for (const QDateTime& day : days) {
            const qint64 key = day.toMSecsSinceEpoch();
            const int year = day.date().year();
            OverflowDay r;
            r.CODE_DO = ptm;
            r.DATE_DO = day;
            // 0 marks a day built from its own year; ComblementDO sets the source year on its
            // copies.
            r.COMBL = 0;
            // A year without settings leaves MODE_SURV null and the share empty, so that year is
            // not extrapolated.
            if (const auto s = d->settings.find(year); s != d->settings.end()) {
                r.MODE_SURV = s->second.first;
                r.POURCENT_SURV = s->second.second;
            }
            if (const Data::Rain* rain = d->rainOf(ptm, key)) {
                r.VOL_DO = rain->volume;
                r.FLUX_DO = rain->flux;
            }
            // The monitored share extrapolates the volumes, or the fluxes.
            const bool extrapolated = r.POURCENT_SURV && *r.POURCENT_SURV != 0.0;
            if (extrapolated && r.VOL_DO && r.MODE_SURV.toString() == QLatin1String("V"))
                r.VOL_DO = *r.VOL_DO * 100.0 / *r.POURCENT_SURV;
            if (extrapolated && r.FLUX_DO && r.MODE_SURV.toString() == QLatin1String("F"))
                r.FLUX_DO = *r.FLUX_DO * 100.0 / *r.POURCENT_SURV;
            r.EVT1 = d->systemEvent(key);
            r.EVT2 = d->pointEvent(ptm, key);
            r.EVT = r.EVT1 || r.EVT2;
            const auto pl = d->plant.find(key);
            // A day with no plant row gets all four values empty.
            const Data::Plant v = pl == d->plant.end() ? Data::Plant{} : pl->second;
            r.VOL_A2 = v.volA2;
            r.VOL_A3 = v.volA3;
            r.CONC_A2 = v.concA2;
            r.CONC_A3 = v.concA3;
            // The mean of the year before the day's year; for the years A - 4 to A these are the
            // years A - 5 to A - 1 read above.
            if (const auto pr = d->previous.find(year - 1); pr != d->previous.end())
                r.CONC_A3N1 = pr->second;
            r.FLUX_A3 = flux(v.volA3, v.concA3);
            // A missing concentration passes to the next one.
            if (v.concA2 && *v.concA2 != 0.0)
                r.FLUX_A2 = flux(v.volA2, v.concA2);
            else if (v.concA3 && *v.concA3 != 0.0)
                r.FLUX_A2 = flux(v.volA2, v.concA3);
            else
                r.FLUX_A2 = flux(v.volA2, r.CONC_A3N1);
            // Created for every point and year, even with nothing counted, so each point gets five
            // P_DO_AN rows.
            Year& y = years[{ptm, year}];
            // A day counts when it has a volume or an event. Only the volumes of days without an
            // event are added to the total: a day with an event and 10 m³ counts but adds nothing.
            if (r.VOL_DO || r.EVT)
                ++y.counted;
            if (!r.EVT && r.VOL_DO)
                y.total = y.total.value_or(0) + *r.VOL_DO;
            rows.P_DO.push_back(std::move(r));
        }
    }
    rows.P_DO_AN.reserve(years.size());
    for (const auto& [key, y] : years) {
        // A year without counted day has no count.
        rows.P_DO_AN.push_back(
            OverflowYear{key.first, key.second, y.counted > 0 ? Number(double(y.counted)) : Number(), y.total});
    }
    return rows;
}

// The year A alone of each separate point. No plant data, settings or extrapolation are used, and
// P_DO_AN and P_CONCA3N1 stay empty.
OverflowRows OverflowSources::separate(int A) const
{
    if (A < d->first || A > d->last)
        throw std::invalid_argument("OverflowSources: année hors de la période lue");
    OverflowRows rows;
    // Makes writeOverflowRows use the short P_DO column list.
    rows.separate = true;
    const std::vector<QDateTime> days = daysOf(A, A);
    rows.P_DO.reserve(size_t(d->separatePoints.size()) * days.size());
    for (qint64 ptm : d->separatePoints) {
        for (const QDateTime& day : days) {
            const qint64 key = day.toMSecsSinceEpoch();
            OverflowDay r;
            r.CODE_DO = ptm;
            r.DATE_DO = day;
            r.EVT1 = d->systemEvent(key);
            r.EVT2 = d->pointEvent(ptm, key);
            r.EVT = r.EVT1 || r.EVT2;
            if (const Data::Rain* rain = d->rainOf(ptm, key)) {
                r.VOL_DO = rain->volume;
                r.TPS_DO = rain->duration;
            }
            rows.P_DO.push_back(std::move(r));
        }
    }
    return rows;
}

// The three tables are emptied even when `rows` has none of theirs, so earlier rows of the name
// never remain. A failed clear is reported and the writing goes on.
void writeOverflowRows(db::Connection& connection, const OverflowRows& rows, const QString& NOM_POSTE,
                       QStringList* errors)
{
    const QString name = scratchName(NOM_POSTE);
    for (const char* table : {"P_DO", "P_DO_AN", "P_CONCA3N1"})
        ClearTableTempDo(connection, QString::fromLatin1(table), name, errors);
    if (!rows.P_CONCA3N1.empty()) {
        db::BatchWriter w(connection, QStringLiteral("p_conca3n1"),
                          {QStringLiteral("nom_poste"), QStringLiteral("conc"), QStringLiteral("annee")});
        w.setRejectHandler(keepRejects(errors));
        for (const auto& [annee, conc] : rows.P_CONCA3N1) {
            w << name << variant(conc) << annee;
            w.endRow();
        }
        w.finish();
    }
    // The separate rows carry TPS_DO and no plant columns, so they use their own column list.
    if (!rows.P_DO.empty() && rows.separate) {
        db::BatchWriter w(connection, QStringLiteral("p_do"),
                          {QStringLiteral("nom_poste"), QStringLiteral("code_do"), QStringLiteral("date_do"),
                           QStringLiteral("evt"), QStringLiteral("evt1"), QStringLiteral("evt2"),
                           QStringLiteral("vol_do"), QStringLiteral("tps_do")});
        w.setRejectHandler(keepRejects(errors));
        for (const OverflowDay& r : rows.P_DO) {
            // EVT is written "O" or "N"; EVT1 and EVT2 are written "O" or NULL.
            w << name << r.CODE_DO << r.DATE_DO << (r.EVT ? "O" : "N") << flag(r.EVT1) << flag(r.EVT2)
              << variant(r.VOL_DO) << variant(r.TPS_DO);
            w.endRow();
        }
        w.finish();
    } else if (!rows.P_DO.empty()) {
        db::BatchWriter w(connection, QStringLiteral("p_do"),
                          {QStringLiteral("nom_poste"), QStringLiteral("code_do"), QStringLiteral("date_do"),
                           QStringLiteral("combl"), QStringLiteral("evt"), QStringLiteral("evt1"),
                           QStringLiteral("evt2"), QStringLiteral("mode_surv"), QStringLiteral("pourcent_surv"),
                           QStringLiteral("vol_do"), QStringLiteral("flux_do"), QStringLiteral("vol_a2"),
                           QStringLiteral("vol_a3"), QStringLiteral("conc_a2"), QStringLiteral("conc_a3"),
                           QStringLiteral("conc_a3n1"), QStringLiteral("flux_a3"), QStringLiteral("flux_a2")});
        w.setRejectHandler(keepRejects(errors));
        for (const OverflowDay& r : rows.P_DO) {
            // The column order must follow the list given to the writer just above. An empty COMBL
            // is written NULL.
            w << name << r.CODE_DO << r.DATE_DO << (r.COMBL ? QVariant(*r.COMBL) : QVariant()) << (r.EVT ? "O" : "N")
              << flag(r.EVT1) << flag(r.EVT2) << r.MODE_SURV << variant(r.POURCENT_SURV) << variant(r.VOL_DO)
              << variant(r.FLUX_DO) << variant(r.VOL_A2) << variant(r.VOL_A3) << variant(r.CONC_A2)
              << variant(r.CONC_A3) << variant(r.CONC_A3N1) << variant(r.FLUX_A3) << variant(r.FLUX_A2);
            w.endRow();
        }
        w.finish();
    }
    if (!rows.P_DO_AN.empty()) {
        db::BatchWriter w(connection, QStringLiteral("p_do_an"),
                          {QStringLiteral("nom_poste"), QStringLiteral("code_do"), QStringLiteral("annee"),
                           QStringLiteral("nb_vol"), QStringLiteral("total_vol")});
        w.setRejectHandler(keepRejects(errors));
        for (const OverflowYear& y : rows.P_DO_AN) {
            w << name << y.CODE_DO << y.ANNEE << variant(y.NB_VOL) << variant(y.TOTAL_VOL);
            w.endRow();
        }
        w.finish();
    }
}

// Every routine calls this again. A name that is not empty passes through unchanged, so calling it
// twice is harmless.
QString scratchName(const QString& NOM_POSTE)
{
    return NOM_POSTE.isEmpty() ? _GetComputerName() : NOM_POSTE;
}

void lockScratchTables(db::Connection& connection, const QString& NOM_POSTE)
{
    // A PostgreSQL transaction-level advisory lock on a hash of "P_DO/" plus the name. It is
    // released only when the transaction ends, and names whose hashes coincide also wait for each
    // other.
    connection.exec(QStringLiteral("SELECT PG_ADVISORY_XACT_LOCK(HASHTEXT(:KEY))"),
                    {{QStringLiteral("KEY"), QStringLiteral("P_DO/") + scratchName(NOM_POSTE)}});
}

void ClearTableTempDo(db::Connection& connection, const QString& Tablename, const QString& NOM_POSTE,
                      QStringList* errors)
{
    QString table;
    // Matched case-insensitively and replaced by the upper-case spelling, so only these three
    // names ever reach the SQL text; "p_do_an", for example, becomes "P_DO_AN".
    for (const char* known : {"P_DO", "P_DO_AN", "P_CONCA3N1"})
        if (Tablename.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            table = QString::fromLatin1(known);
    // The check comes before any SQL is run.
    if (table.isEmpty())
        throw std::invalid_argument("ClearTableTempDo: " + Tablename.toStdString() + " n'est pas une table de travail");
    tryExec(connection, QStringLiteral("DELETE FROM %1 WHERE (NOM_POSTE = :NOM_POSTE)").arg(table),
            {{QStringLiteral("NOM_POSTE"), scratchName(NOM_POSTE)}}, errors);
}

// The lock is taken before the read, so the rows written match what this session read. The commit
// is reached only when neither the read nor the write throws.
void Fill_P_DO(db::Connection& connection, int A, const QString& SY_SANDRE, const QString& S_ID,
               const QString& NOM_POSTE, QStringList* errors)
{
    const QString name = scratchName(NOM_POSTE);
    db::Transaction transaction(connection);
    lockScratchTables(connection, name);
    const OverflowSources sources(connection, SY_SANDRE, S_ID, A, A);
    writeOverflowRows(connection, sources.combined(A), name, errors);
    transaction.commit();
}

void Fill_P_DOS(db::Connection& connection, int A, const QString& SY_SANDRE, const QString& NOM_POSTE,
                QStringList* errors)
{
    const QString name = scratchName(NOM_POSTE);
    db::Transaction transaction(connection);
    lockScratchTables(connection, name);
    // The plant's S_ID is left empty because separate() uses no plant data.
    const OverflowSources sources(connection, SY_SANDRE, QString(), A, A);
    writeOverflowRows(connection, sources.separate(A), name, errors);
    transaction.commit();
}

void ComblementDO(OverflowRows& rows, int A)
{
    // Targets are years after A whose count is exactly 0; an empty count is not selected.
    const auto selected = [A](const OverflowYear& y) { return y.NB_VOL && *y.NB_VOL == 0 && y.ANNEE > A; };
    if (std::none_of(rows.P_DO_AN.begin(), rows.P_DO_AN.end(), selected))
        return;
    // Each point's source: its year of largest total among its years with
    // counted days (the earliest of equals).
    std::map<qint64, const OverflowYear*> sources;
    // Years with no positive count cannot be a source. A point with no such year gets no source,
    // and its empty years stay as they are.
    for (const OverflowYear& y : rows.P_DO_AN) {
        if (!y.NB_VOL || *y.NB_VOL <= 0)
            continue;
        // A reference to the map entry: the first year of a point finds it null and takes it. It
        // points into rows.P_DO_AN, which this function never changes.
        const OverflowYear*& best = sources[y.CODE_DO];
        const auto before = [](const OverflowYear& a, const OverflowYear& b) {
            // TOTAL_VOL descending, NULL last, then the year.
            if (a.TOTAL_VOL.has_value() != b.TOTAL_VOL.has_value())
                return a.TOTAL_VOL.has_value();
            // For example, totals 80 (2019), 120 (2020) and 120 (2021) pick 2020: the largest
            // total, then the earliest year.
            if (a.TOTAL_VOL && *a.TOTAL_VOL != *b.TOTAL_VOL)
                return *a.TOTAL_VOL > *b.TOTAL_VOL;
            return a.ANNEE < b.ANNEE;
        };
        if (!best || before(y, *best))
            best = &y;
    }
    // Its targets: its years after A without a counted day.
    struct Target {
        qint64 ptm;
        int dst, src;
    };
    std::vector<Target> targets;
    for (const OverflowYear& y : rows.P_DO_AN)
        if (selected(y))
            if (const auto s = sources.find(y.CODE_DO); s != sources.end())
                targets.push_back(Target{y.CODE_DO, y.ANNEE, s->second->ANNEE});
    // Every selected year may belong to points without a source; then nothing changes.
    if (targets.empty())
        return;
    const auto targetOf = [&targets](qint64 ptm, int year) {
        return std::any_of(targets.begin(), targets.end(),
                           [&](const Target& t) { return t.ptm == ptm && t.dst == year; });
    };
    // The target years are cleared before copying. A source year has a positive count and a target
    // year a count of 0, so no source day is erased.
    std::erase_if(rows.P_DO, [&](const OverflowDay& r) { return targetOf(r.CODE_DO, r.DATE_DO.date().year()); });
    // The source's days moved to the target year; 29 February only into a
    // leap year, and a leap year whose source is not gets it as an
    // exceptional day.
    std::vector<OverflowDay> added;
    // Copies are gathered in `added` and appended afterwards, because pushing into rows.P_DO while
    // looping over it would invalidate the loop.
    for (const Target& t : targets) {
        for (const OverflowDay& r : rows.P_DO) {
            const QDate day = r.DATE_DO.date();
            if (r.CODE_DO != t.ptm || day.year() != t.src)
                continue;
            // For example, a 2020 source filling 2021 drops its 29 February.
            if (day.month() == 2 && day.day() == 29 && !isLeap(t.dst))
                continue;
            OverflowDay copy;
            copy.CODE_DO = t.ptm;
            // The copy keeps the month and day but takes the target year, and it carries only the
            // event, volumes and fluxes. MODE_SURV, EVT1, EVT2 and the concentrations stay empty.
            copy.DATE_DO = db::naiveDateTime(QDate(t.dst, day.month(), day.day()));
            copy.COMBL = t.src;
            copy.EVT = r.EVT;
            copy.POURCENT_SURV = 0.0;
            copy.VOL_DO = r.VOL_DO;
            copy.FLUX_DO = r.FLUX_DO;
            copy.VOL_A2 = r.VOL_A2;
            copy.VOL_A3 = r.VOL_A3;
            copy.FLUX_A3 = r.FLUX_A3;
            copy.FLUX_A2 = r.FLUX_A2;
            added.push_back(std::move(copy));
        }
    }
    for (const Target& t : targets) {
        // For example, a 2021 source filling 2024 has no 29 February to copy. The day is added as
        // an exceptional day without volumes.
        if (isLeap(t.dst) && !isLeap(t.src)) {
            OverflowDay leap;
            leap.CODE_DO = t.ptm;
            leap.DATE_DO = db::naiveDateTime(QDate(t.dst, 2, 29));
            leap.COMBL = t.src;
            leap.EVT = true;
            leap.POURCENT_SURV = 0.0;
            added.push_back(std::move(leap));
        }
    }
    // The added days follow all other rows, so P_DO is no longer in date order.
    rows.P_DO.insert(rows.P_DO.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

void ComblementDO(db::Connection& connection, int A, const QString& NOM_POSTE, QStringList* errors)
{
    const QString name = scratchName(NOM_POSTE);
    db::Transaction transaction(connection);
    lockScratchTables(connection, name);
    const db::Params p{{QStringLiteral("NOM_POSTE"), name}, {QStringLiteral("ANNEE"), A}};
    // A quick count first: with no year to fill, the transaction only takes and then frees the
    // lock.
    const qint64 empty = connection
                             .scalar(QStringLiteral("SELECT COUNT(*) AS NB FROM P_DO_AN WHERE (NOM_POSTE = :NOM_POSTE) "
                                                    "AND (NB_VOL = 0) AND (ANNEE > :ANNEE)"),
                                     p)
                             .toLongLong();
    if (empty == 0) {
        transaction.commit();
        return;
    }
    // Each point's source: its year of largest total among its years with
    // counted days (the earliest of equals); its targets: its years after A
    // without a counted day.
    const QString sources = QStringLiteral(
        "(SELECT DISTINCT ON (CODE_DO) CODE_DO,CAST(ANNEE AS integer) AS SRC FROM P_DO_AN "
        "WHERE (NOM_POSTE = :NOM_POSTE) AND (NB_VOL > 0) ORDER BY CODE_DO,TOTAL_VOL DESC NULLS LAST,ANNEE)");
    // Each target row carries the point, the year to fill and its source year. Every statement
    // below recomputes it from P_DO_AN, which none of them changes.
    const QString targets = QStringLiteral(
        "(SELECT T.CODE_DO,CAST(T.ANNEE AS integer) AS DST,S.SRC FROM P_DO_AN T JOIN %1 S ON (S.CODE_DO = T.CODE_DO) "
        "WHERE (T.NOM_POSTE = :NOM_POSTE) AND (T.NB_VOL = 0) AND (T.ANNEE > :ANNEE))")
                                .arg(sources);
    // The target years are emptied before copying. Each statement runs in its own savepoint, so a
    // failed insert still leaves this delete done.
    tryExec(connection,
            QStringLiteral("DELETE FROM P_DO P USING %1 G WHERE (P.NOM_POSTE = :NOM_POSTE) AND (P.CODE_DO = G.CODE_DO) "
                           "AND (EXTRACT(YEAR FROM P.DATE_DO) = G.DST)")
                .arg(targets),
            p, errors);
    // The source's days moved to the target year; 29 February only into a
    // leap year, and a leap year whose source is not gets it as an
    // exceptional day.
    tryExec(connection,
            QStringLiteral(
                "INSERT INTO P_DO (NOM_POSTE,CODE_DO,DATE_DO,COMBL,EVT,VOL_DO,FLUX_DO,VOL_A2,VOL_A3,FLUX_A3,FLUX_A2) "
                "SELECT :NOM_POSTE,G.CODE_DO,MAKE_TIMESTAMP(G.DST,CAST(EXTRACT(MONTH FROM P.DATE_DO) AS integer),"
                "CAST(EXTRACT(DAY FROM P.DATE_DO) AS integer),0,0,0),G.SRC,P.EVT,P.VOL_DO,P.FLUX_DO,P.VOL_A2,"
                "P.VOL_A3,P.FLUX_A3,P.FLUX_A2 FROM P_DO P JOIN %1 G ON (P.CODE_DO = G.CODE_DO) "
                "AND (EXTRACT(YEAR FROM P.DATE_DO) = G.SRC) WHERE (P.NOM_POSTE = :NOM_POSTE) "
                "AND ((EXTRACT(MONTH FROM P.DATE_DO) <> 2) OR (EXTRACT(DAY FROM P.DATE_DO) <> 29) "
                "OR (MAKE_DATE(G.DST,3,1) - MAKE_DATE(G.DST,2,1) = 29))")
                .arg(targets),
            p, errors);
    // A leap target with a common source year gets a 29 February marked EVT 'O', carrying the
    // source year in COMBL.
    tryExec(connection,
            QStringLiteral("INSERT INTO P_DO (NOM_POSTE,CODE_DO,DATE_DO,COMBL,EVT) SELECT :NOM_POSTE,G.CODE_DO,"
                           "MAKE_TIMESTAMP(G.DST,2,29,0,0,0),G.SRC,'O' FROM %1 G "
                           "WHERE (MAKE_DATE(G.DST,3,1) - MAKE_DATE(G.DST,2,1) = 29) "
                           "AND (MAKE_DATE(G.SRC,3,1) - MAKE_DATE(G.SRC,2,1) = 28)")
                .arg(targets),
            p, errors);
    // The commit ends the transaction and frees the name's lock; a failed statement above was
    // already undone alone.
    transaction.commit();
}

} // namespace quendal::formulas
