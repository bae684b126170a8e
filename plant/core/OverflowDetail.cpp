/*
 * Builds the overflow-detail window's data for a collection system over the five years ending with
 * a year. readOverflowDetail opens a transaction and locks the workstation's scratch tables. It
 * then has Fill_P_DO fill them and gathers FillInFacts from T_HIST_STEP and P_DO_AN.
 * fillInMissingYears decides whether ComblementDO runs. readOverflowPivot then reads the scratch
 * rows back into one row per overflow point. The pivot runs after the fill-in, so copied years
 * appear with their source year, and the commit comes only after the whole sequence.
 */
#include "plant/core/OverflowDetail.h"

#include "engine/formulas/OverflowScratch.h"
#include "engine/results/StepSupport.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"

#include <QDate>
#include <QHash>

#include <algorithm>

namespace quendal::plant {

bool fillInMissingYears(const FillInFacts& facts)
{
    // A negative delta means PMO_PSURV was below PMO_OBJ for some year, which blocks the fill-in.
    // A NULL difference was already read as 0 and does not block.
    if (std::any_of(facts.surveillanceDeltas.begin(), facts.surveillanceDeltas.end(),
                    [](double delta) { return delta < 0; }))
        return false;
    const int days = results::daysInYear(facts.year);
    // Each point's count for the year must equal daysInYear exactly. For example, if that is 365
    // and one point has NB_VOL 364, nothing is filled in. With no rows at all, every test passes
    // and the fill-in happens.
    if (std::any_of(facts.yearCounts.begin(), facts.yearCounts.end(), [days](double n) { return n != days; }))
        return false;
    // Later years are judged against their own daysInYear, because each pair carries its own year.
    return std::none_of(facts.laterCounts.begin(), facts.laterCounts.end(), [](const std::pair<int, double>& later) {
        return later.second != results::daysInYear(later.first);
    });
}

std::vector<OverflowDetailRow> readOverflowPivot(db::Connection& c, int year, const QString& SY_SANDRE,
                                                 const QString& NOM_POSTE)
{
    const QString name = formulas::scratchName(NOM_POSTE);

    // Per point and year: the days with a volume or an event, and the year
    // the days were copied from (0 for the year's own days).
    QHash<QPair<qint64, int>, QString> cells;
    {
        // NB counts the days that have a volume or an event 'O'. COMBL is the truncated average
        // source year, which stays 0 when no day was copied.
        db::Query q(c, QStringLiteral("SELECT X.CODE_DO,CAST(EXTRACT(YEAR FROM X.DATE_DO) AS integer) AS AN,"
                                      "COUNT(*) FILTER (WHERE (X.VOL_DO IS NOT NULL) OR (X.EVT = 'O')) AS NB,"
                                      "CAST(TRUNC(AVG(COALESCE(X.COMBL,0))) AS integer) AS COMBL FROM P_DO X "
                                      "WHERE (X.NOM_POSTE = :NOM_POSTE) AND (X.DATE_DO >= :DEBUT) AND (X.DATE_DO < :FIN) "
                                      "GROUP BY X.CODE_DO,CAST(EXTRACT(YEAR FROM X.DATE_DO) AS integer)"));
        q.bind(QStringLiteral("NOM_POSTE"), name);
        // The bounds run from 1 January of year-4 to 1 January of year+1, end excluded, covering
        // exactly the five years of the window.
        q.bind(QStringLiteral("DEBUT"), db::naiveDateTime(QDate(year - 4, 1, 1)));
        q.bind(QStringLiteral("FIN"), db::naiveDateTime(QDate(year + 1, 1, 1)));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const int combl = q[QStringLiteral("COMBL")].toInt();
            QString text = QString::number(q[QStringLiteral("NB")].toLongLong());
            // A cell reads "NB" or "NB (source year)". For example, 300 days copied from 2019 give
            // "300 (2019)".
            if (combl != 0)
                text += QStringLiteral(" (%1)").arg(combl);
            cells.insert({q[QStringLiteral("CODE_DO")].toLongLong(), q[QStringLiteral("AN")].toInt()}, text);
        }
    }

    std::vector<OverflowDetailRow> rows;
    // This takes the points of P_DO_AN as active and adds the system's inactive combined-network
    // points of classes B and C. Sorting by ETAT puts "Actif" before "Non actif", then orders by
    // label and code.
    db::Query q(c, QStringLiteral("SELECT B.CODE_DO,B.ETAT,A.PMO_CODE,A.PMO_LIBELLE FROM (SELECT DISTINCT Z.CODE_DO,"
                                  "CAST('Actif' AS VARCHAR(10)) AS ETAT FROM P_DO_AN Z WHERE (Z.NOM_POSTE = :NOM_POSTE) "
                                  "UNION SELECT CODE_PTM,CAST('Non actif' AS VARCHAR(10)) FROM T_PT_MESURE "
                                  "WHERE (CODE_OUVRAGE = :CODE_OUVRAGE) AND (TYPE_OUVRAGE <> 'STEP') "
                                  "AND (TYPE_OUVRAGE_LOC = '2') AND (PMO_TAILLE IN ('B','C')) AND (PMO_ACTIF = 'N') "
                                  "AND (PMO_TYPE_DO = 'U')) B INNER JOIN T_PT_MESURE A ON (A.CODE_PTM = B.CODE_DO) "
                                  "ORDER BY B.ETAT,A.PMO_LIBELLE,A.PMO_CODE"));
    q.bind(QStringLiteral("NOM_POSTE"), name);
    q.bind(QStringLiteral("CODE_OUVRAGE"), SY_SANDRE);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        OverflowDetailRow r;
        r.PMO_CODE = q[QStringLiteral("PMO_CODE")].toString();
        r.PMO_LIBELLE = q[QStringLiteral("PMO_LIBELLE")].toString();
        r.ETAT = q[QStringLiteral("ETAT")].toString();
        const qint64 point = q[QStringLiteral("CODE_DO")].toLongLong();
        const bool active = r.ETAT == QLatin1String("Actif");
        for (int k = 0; k < 5; ++k)
            r.years[size_t(k)] = active ? cells.value({point, year - k}, QStringLiteral("0")) : QStringLiteral("0");
        rows.push_back(std::move(r));
    }
    return rows;
}

OverflowDetail readOverflowDetail(db::Connection& c, int year, const QString& SY_SANDRE, const QString& S_ID,
                                  const QString& NOM_POSTE)
{
    const QString name = formulas::scratchName(NOM_POSTE);
    OverflowDetail detail;
    // The transaction spans the lock, the fill, the fill-in and the read. Leaving early by an
    // exception skips the commit.
    db::Transaction transaction(c);
    // The lock is taken before Fill_P_DO writes, so another session of the same workstation cannot
    // interleave its rows.
    formulas::lockScratchTables(c, name);
    formulas::Fill_P_DO(c, year, SY_SANDRE, S_ID, name);

    FillInFacts facts;
    facts.year = year;
    {
        db::Query q(c, QStringLiteral("SELECT COALESCE(PMO_PSURV - PMO_OBJ,0) AS DELTA FROM T_HIST_STEP "
                                      "WHERE (PMO_SURVEILLANCE IN ('V','F')) AND (S_ID = :S_ID) "
                                      "AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2) ORDER BY ANNEE_VALIDITE"));
        q.bind(QStringLiteral("S_ID"), S_ID);
        // The monitoring window is the same five years as the pivot, year-4 to year.
        q.bind(QStringLiteral("A1"), year - 4);
        q.bind(QStringLiteral("A2"), year);
        q.open();
        for (q.first(); !q.eof(); q.next())
            facts.surveillanceDeltas.push_back(q[QStringLiteral("DELTA")].toDouble());
    }
    {
        db::Query q(c, QStringLiteral("SELECT ANNEE,COALESCE(NB_VOL,0) AS NB_VOL FROM P_DO_AN "
                                      "WHERE (NOM_POSTE = :NOM_POSTE) AND (ANNEE >= :ANNEE)"));
        q.bind(QStringLiteral("NOM_POSTE"), name);
        q.bind(QStringLiteral("ANNEE"), year);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const int an = q[QStringLiteral("ANNEE")].toInt();
            const double nb = q[QStringLiteral("NB_VOL")].toDouble();
            // All of the year's counts are kept, zeros included. Of later years, only non-zero
            // counts are kept, so a later year with 0 does not block the fill-in.
            if (an == year)
                facts.yearCounts.push_back(nb);
            else if (nb != 0)
                facts.laterCounts.emplace_back(an, nb);
        }
    }
    detail.filledIn = fillInMissingYears(facts);
    // ComblementDO runs only after the decision and before the pivot is read, so the copied days
    // are counted in the cells.
    if (detail.filledIn)
        formulas::ComblementDO(c, year, name);

    detail.rows = readOverflowPivot(c, year, SY_SANDRE, name);
    transaction.commit();
    return detail;
}

} // namespace quendal::plant
