#include "engine/formulas/OverflowScratch.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "shell/core/ModuleDonnees.h"

#include <QDate>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace quendal::formulas {

namespace {

// Runs one statement of a fill; a failure undoes it alone and goes to
// `errors`.
void tryExec(db::Connection& c, const QString& sql, const db::Params& params, QStringList* errors)
{
    QString error;
    if (!db::trySavepoint(c, [&] { c.exec(sql, params); }, &error) && errors)
        errors->append(error);
}

// The overflow points of a collection system that a fill takes, in code order.
QList<qint64> overflowPoints(db::Connection& c, const QString& sy, const QString& kind)
{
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

using Number = std::optional<double>;

Number numberOf(const db::Field& f)
{
    return f.isNull() ? Number() : Number(f.toDouble());
}

QVariant variant(const Number& n)
{
    return n ? QVariant(*n) : QVariant();
}

// What the days of a fill are made of, read once.
struct Sources {
    // The rainy days of the points: volume, BOD5 flux, duration.
    struct Rain {
        Number volume, flux, duration;
    };
    std::map<std::pair<qint64, qint64>, Rain> rain;  // point, day
    std::set<qint64> systemEvents;                   // days
    std::set<std::pair<qint64, qint64>> pointEvents; // point, day

    void read(db::Connection& c, const QString& sy, const QList<qint64>& points, const QDateTime& first,
              const QDateTime& last)
    {
        const db::Params p{{QStringLiteral("SY"), sy},
                           {QStringLiteral("PTMS"), QVariant::fromValue(points)},
                           {QStringLiteral("D1"), first},
                           {QStringLiteral("D2"), last}};
        {
            // A rainy day: rain seen ("O") or set by a user ("P"), of
            // self-monitoring.
            db::Query q(c, QStringLiteral("SELECT CODE_PTM,DATE_MESURE,VALEUR,FLUX,TPS FROM T_MESURES_RESEAU "
                                          "WHERE (CODE_PTM = ANY(:PTMS)) AND (FINALITE = '1') AND (PLUIE IN ('P','O')) "
                                          "AND (DATE_MESURE BETWEEN :D1 AND :D2)"));
            q.bind(p);
            q.open();
            for (q.first(); !q.eof(); q.next())
                rain[{q["CODE_PTM"].toLongLong(), q["DATE_MESURE"].toDateTime().toMSecsSinceEpoch()}] =
                    Rain{numberOf(q["VALEUR"]), numberOf(q["FLUX"]), numberOf(q["TPS"])};
        }
        {
            // The exceptional events that count, of the system and of the
            // points.
            db::Query q(c, QStringLiteral(
                "SELECT V.DATE_EV FROM T_EVENEMENT V,L_TYPE_EVT T WHERE (V.TYPE_EV = T.TYPE_EV) AND (T.NATURE = 'E') "
                "AND (V.CODE_OUVR = :SY) AND (V.TYPE_OUVRAGE <> 'STEP') AND (V.TYPE_OUVRAGE_LOC = '2') "
                "AND (V.FINALITE = '1') AND (V.DECLASS_EVT = 'N') AND (V.DATE_EV BETWEEN :D1 AND :D2)"));
            q.bind(p);
            q.open();
            for (q.first(); !q.eof(); q.next())
                systemEvents.insert(q["DATE_EV"].toDateTime().toMSecsSinceEpoch());
        }
        {
            db::Query q(c, QStringLiteral(
                "SELECT V.CODE_PTM,V.DATE_EV FROM T_EVT_PTM V,L_TYPE_EVT T WHERE (V.TYPE_EV = T.TYPE_EV) "
                "AND (T.NATURE = 'E') AND (V.CODE_PTM = ANY(:PTMS)) AND (V.FINALITE = '1') AND (V.DECLASS_EVT = 'N') "
                "AND (V.DATE_EV BETWEEN :D1 AND :D2)"));
            q.bind(p);
            q.open();
            for (q.first(); !q.eof(); q.next())
                pointEvents.insert({q["CODE_PTM"].toLongLong(), q["DATE_EV"].toDateTime().toMSecsSinceEpoch()});
        }
    }

    const Rain* rainOf(qint64 ptm, qint64 day) const
    {
        const auto it = rain.find({ptm, day});
        return it == rain.end() ? nullptr : &it->second;
    }
    bool systemEvent(qint64 day) const { return systemEvents.count(day) > 0; }
    bool pointEvent(qint64 ptm, qint64 day) const { return pointEvents.count({ptm, day}) > 0; }
};

// The days from 1 January of `first` to 31 December of `last`, at midnight.
std::vector<QDateTime> daysOf(int first, int last)
{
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
    return [errors](const db::RejectedRow& row) {
        if (errors)
            errors->append(row.message);
    };
}

} // namespace

QString scratchName(const QString& NOM_POSTE)
{
    return NOM_POSTE.isEmpty() ? _GetComputerName() : NOM_POSTE;
}

void lockScratchTables(db::Connection& connection, const QString& NOM_POSTE)
{
    connection.exec(QStringLiteral("SELECT PG_ADVISORY_XACT_LOCK(HASHTEXT(:KEY))"),
                    {{QStringLiteral("KEY"), QStringLiteral("P_DO/") + scratchName(NOM_POSTE)}});
}

void ClearTableTempDo(db::Connection& connection, const QString& Tablename, const QString& NOM_POSTE,
                      QStringList* errors)
{
    QString table;
    for (const char* known : {"P_DO", "P_DO_AN", "P_CONCA3N1"})
        if (Tablename.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            table = QString::fromLatin1(known);
    if (table.isEmpty())
        throw std::invalid_argument("ClearTableTempDo: " + Tablename.toStdString() + " n'est pas une table de travail");
    tryExec(connection, QStringLiteral("DELETE FROM %1 WHERE (NOM_POSTE = :NOM_POSTE)").arg(table),
            {{QStringLiteral("NOM_POSTE"), scratchName(NOM_POSTE)}}, errors);
}

void Fill_P_DO(db::Connection& connection, int A, const QString& SY_SANDRE, const QString& S_ID,
               const QString& NOM_POSTE, QStringList* errors)
{
    const QString name = scratchName(NOM_POSTE);
    db::Transaction transaction(connection);
    lockScratchTables(connection, name);
    for (const char* table : {"P_DO", "P_DO_AN", "P_CONCA3N1"})
        ClearTableTempDo(connection, QString::fromLatin1(table), name, errors);

    const QList<qint64> points =
        overflowPoints(connection, SY_SANDRE, QStringLiteral("(PMO_TAILLE IN ('B','C')) AND (PMO_TYPE_DO = 'U')"));
    const QDateTime first = db::naiveDateTime(QDate(A - 4, 1, 1));
    const QDateTime last = db::naiveDateTime(QDate(A, 12, 31));
    const db::Params p{{QStringLiteral("NOM_POSTE"), name},
                       {QStringLiteral("S_ID"), S_ID},
                       {QStringLiteral("ANNEE"), A},
                       {QStringLiteral("D1"), first},
                       {QStringLiteral("D2"), last}};
    // The plant's mean inflow BOD5 of each of the five years before; a day
    // marked -1 (no inflow flux) is not one of them.
    tryExec(connection,
            QStringLiteral("INSERT INTO P_CONCA3N1 (NOM_POSTE,CONC,ANNEE) SELECT :NOM_POSTE,"
                           "CASE WHEN SUM(X.DA3) <> 0 THEN SUM(X.FA3) / SUM(X.DA3) * 1000.0 ELSE 0.0 END AS MOY,"
                           "EXTRACT(YEAR FROM X.DATE_MESURE) AS ANNEE FROM T_RESULT_J X WHERE (X.CODE_OUVR = :S_ID) "
                           "AND (X.TYPE_OUVRAGE_LOC = '3') AND (X.TYPE_OUVRAGE = 'STEP') AND (X.CODE_PARAM = '1313') "
                           "AND (EXTRACT(YEAR FROM X.DATE_MESURE) BETWEEN (:ANNEE - 5) AND (:ANNEE - 1)) "
                           "AND (X.FINALITE = '1') AND (X.FA3 <> -1) GROUP BY EXTRACT(YEAR FROM X.DATE_MESURE)"),
            p, errors);
    if (points.isEmpty()) {
        transaction.commit();
        return;
    }

    // The settings of each year: monitoring mode and share monitored.
    std::map<int, std::pair<QVariant, Number>> settings;
    {
        db::Query q(connection, QStringLiteral("SELECT ANNEE_VALIDITE,PMO_SURVEILLANCE,PMO_PSURV FROM T_HIST_STEP "
                                               "WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE BETWEEN (:ANNEE - 4) AND :ANNEE)"));
        q.bind(p);
        q.open();
        for (q.first(); !q.eof(); q.next())
            settings[q["ANNEE_VALIDITE"].toInt()] = {q["PMO_SURVEILLANCE"].value(), numberOf(q["PMO_PSURV"])};
    }
    // The plant's volumes and BOD5 of each day at its inflow and head
    // bypass; several points of one location add their volumes and average
    // their concentrations.
    struct Plant {
        Number volA3, volA2, concA3, concA2;
    };
    std::map<qint64, Plant> plant;
    {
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
            plant[q["DATE_MESURE"].toDateTime().toMSecsSinceEpoch()] =
                Plant{numberOf(q["VOL_A3"]), numberOf(q["VOL_A2"]), numberOf(q["CONC_A3"]), numberOf(q["CONC_A2"])};
    }
    std::map<int, Number> previous; // the mean inflow BOD5 of a year
    {
        db::Query q(connection, QStringLiteral("SELECT ANNEE,CONC FROM P_CONCA3N1 WHERE (NOM_POSTE = :NOM_POSTE)"));
        q.bind(p);
        q.open();
        for (q.first(); !q.eof(); q.next())
            previous[q["ANNEE"].toInt()] = numberOf(q["CONC"]);
    }
    Sources sources;
    sources.read(connection, SY_SANDRE, points, first, last);

    // Each day of each point, and each point's yearly count and total.
    struct Year {
        int counted = 0;
        Number total;
    };
    std::map<std::pair<qint64, int>, Year> years;
    {
        const std::vector<QDateTime> days = daysOf(A - 4, A);
        db::BatchWriter w(connection, QStringLiteral("p_do"),
                          {QStringLiteral("nom_poste"), QStringLiteral("code_do"), QStringLiteral("date_do"),
                           QStringLiteral("combl"), QStringLiteral("evt"), QStringLiteral("evt1"),
                           QStringLiteral("evt2"), QStringLiteral("mode_surv"), QStringLiteral("pourcent_surv"),
                           QStringLiteral("vol_do"), QStringLiteral("flux_do"), QStringLiteral("vol_a2"),
                           QStringLiteral("vol_a3"), QStringLiteral("conc_a2"), QStringLiteral("conc_a3"),
                           QStringLiteral("conc_a3n1"), QStringLiteral("flux_a3"), QStringLiteral("flux_a2")});
        w.setRejectHandler(keepRejects(errors));
        const auto flux = [](const Number& volume, const Number& conc) {
            return volume && conc ? Number(*volume * *conc / 1000.0) : Number();
        };
        for (qint64 ptm : points) {
            for (const QDateTime& day : days) {
                const qint64 key = day.toMSecsSinceEpoch();
                const int year = day.date().year();
                QVariant mode;
                Number share;
                if (const auto s = settings.find(year); s != settings.end()) {
                    mode = s->second.first;
                    share = s->second.second;
                }
                Number volDo, fluxDo;
                if (const Sources::Rain* r = sources.rainOf(ptm, key)) {
                    volDo = r->volume;
                    fluxDo = r->flux;
                }
                // The monitored share extrapolates the volumes, or the fluxes.
                const bool extrapolated = share && *share != 0.0;
                if (extrapolated && volDo && mode.toString() == QLatin1String("V"))
                    volDo = *volDo * 100.0 / *share;
                if (extrapolated && fluxDo && mode.toString() == QLatin1String("F"))
                    fluxDo = *fluxDo * 100.0 / *share;
                const bool evt1 = sources.systemEvent(key);
                const bool evt2 = sources.pointEvent(ptm, key);
                const bool evt = evt1 || evt2;
                const auto pl = plant.find(key);
                const Plant v = pl == plant.end() ? Plant{} : pl->second;
                Number concA3n1;
                if (const auto pr = previous.find(year - 1); pr != previous.end())
                    concA3n1 = pr->second;
                // A missing concentration passes to the next one.
                Number fluxA2;
                if (v.concA2 && *v.concA2 != 0.0)
                    fluxA2 = flux(v.volA2, v.concA2);
                else if (v.concA3 && *v.concA3 != 0.0)
                    fluxA2 = flux(v.volA2, v.concA3);
                else
                    fluxA2 = flux(v.volA2, concA3n1);
                w << name << ptm << day << 0 << (evt ? "O" : "N") << flag(evt1) << flag(evt2) << mode
                  << variant(share) << variant(volDo) << variant(fluxDo) << variant(v.volA2) << variant(v.volA3)
                  << variant(v.concA2) << variant(v.concA3) << variant(concA3n1) << variant(flux(v.volA3, v.concA3))
                  << variant(fluxA2);
                w.endRow();
                Year& y = years[{ptm, year}];
                if (volDo || evt)
                    ++y.counted;
                if (!evt && volDo)
                    y.total = y.total.value_or(0) + *volDo;
            }
        }
        w.finish();
    }
    db::BatchWriter w(connection, QStringLiteral("p_do_an"),
                      {QStringLiteral("nom_poste"), QStringLiteral("code_do"), QStringLiteral("annee"),
                       QStringLiteral("nb_vol"), QStringLiteral("total_vol")});
    w.setRejectHandler(keepRejects(errors));
    for (const auto& [key, y] : years) {
        // A year without counted day has no count.
        w << name << key.first << key.second;
        if (y.counted > 0)
            w << double(y.counted);
        else
            w << nullptr;
        w << variant(y.total);
        w.endRow();
    }
    w.finish();
    transaction.commit();
}

void Fill_P_DOS(db::Connection& connection, int A, const QString& SY_SANDRE, const QString& NOM_POSTE,
                QStringList* errors)
{
    const QString name = scratchName(NOM_POSTE);
    db::Transaction transaction(connection);
    lockScratchTables(connection, name);
    for (const char* table : {"P_DO", "P_DO_AN", "P_CONCA3N1"})
        ClearTableTempDo(connection, QString::fromLatin1(table), name, errors);

    const QList<qint64> points =
        overflowPoints(connection, SY_SANDRE, QStringLiteral("(PMO_120 = 'O') AND (PMO_TYPE_DO = 'S')"));
    if (!points.isEmpty()) {
        const std::vector<QDateTime> days = daysOf(A, A);
        Sources sources;
        sources.read(connection, SY_SANDRE, points, days.front(), days.back());
        db::BatchWriter w(connection, QStringLiteral("p_do"),
                          {QStringLiteral("nom_poste"), QStringLiteral("code_do"), QStringLiteral("date_do"),
                           QStringLiteral("evt"), QStringLiteral("evt1"), QStringLiteral("evt2"),
                           QStringLiteral("vol_do"), QStringLiteral("tps_do")});
        w.setRejectHandler(keepRejects(errors));
        for (qint64 ptm : points) {
            for (const QDateTime& day : days) {
                const qint64 key = day.toMSecsSinceEpoch();
                const bool evt1 = sources.systemEvent(key);
                const bool evt2 = sources.pointEvent(ptm, key);
                Number vol, tps;
                if (const Sources::Rain* r = sources.rainOf(ptm, key)) {
                    vol = r->volume;
                    tps = r->duration;
                }
                w << name << ptm << day << (evt1 || evt2 ? "O" : "N") << flag(evt1) << flag(evt2) << variant(vol)
                  << variant(tps);
                w.endRow();
            }
        }
        w.finish();
    }
    transaction.commit();
}

void ComblementDO(db::Connection& connection, int A, const QString& NOM_POSTE, QStringList* errors)
{
    const QString name = scratchName(NOM_POSTE);
    db::Transaction transaction(connection);
    lockScratchTables(connection, name);
    const db::Params p{{QStringLiteral("NOM_POSTE"), name}, {QStringLiteral("ANNEE"), A}};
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
    const QString targets = QStringLiteral(
        "(SELECT T.CODE_DO,CAST(T.ANNEE AS integer) AS DST,S.SRC FROM P_DO_AN T JOIN %1 S ON (S.CODE_DO = T.CODE_DO) "
        "WHERE (T.NOM_POSTE = :NOM_POSTE) AND (T.NB_VOL = 0) AND (T.ANNEE > :ANNEE))")
                                .arg(sources);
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
    tryExec(connection,
            QStringLiteral("INSERT INTO P_DO (NOM_POSTE,CODE_DO,DATE_DO,COMBL,EVT) SELECT :NOM_POSTE,G.CODE_DO,"
                           "MAKE_TIMESTAMP(G.DST,2,29,0,0,0),G.SRC,'O' FROM %1 G "
                           "WHERE (MAKE_DATE(G.DST,3,1) - MAKE_DATE(G.DST,2,1) = 29) "
                           "AND (MAKE_DATE(G.SRC,3,1) - MAKE_DATE(G.SRC,2,1) = 28)")
                .arg(targets),
            p, errors);
    transaction.commit();
}

} // namespace quendal::formulas
