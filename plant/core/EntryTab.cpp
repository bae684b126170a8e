/*
 * Two database reads for the plant card's entry and reuse tabs. hasParametrisedPhysicalPoint picks
 * the work's type and localisation from the collection-system flag, then checks for any matching
 * measure point joined to J_PMO_PARAM. readReuseIndicators sums the year's flow at A4 and A8 into
 * daily means and their ratio. It then reads the declared volume of each reuse type and turns the
 * volumes into percentages of their sum.
 */
#include "plant/core/EntryTab.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDate>

namespace quendal::plant {

bool hasParametrisedPhysicalPoint(db::Connection& c, const QString& code, bool collectionSystem)
{
    // The plant itself is a STEP work at localisation '3'; its collection system is any other type
    // at localisation '2'.
    const QString work = collectionSystem ? QStringLiteral("(A.TYPE_OUVRAGE <> 'STEP') AND (A.TYPE_OUVRAGE_LOC = '2')")
                                          : QStringLiteral("(A.TYPE_OUVRAGE = 'STEP') AND (A.TYPE_OUVRAGE_LOC = '3')");
    // The join with J_PMO_PARAM keeps only points that carry a parameter. The work code is bound,
    // while the type filter is spliced in as fixed text.
    db::Query q(c, QStringLiteral("SELECT DISTINCT A.CODE_PTM,A.PMO_CODE,A.PMO_LIBELLE FROM T_PT_MESURE A,"
                                  "L_TYPE_LOCPT B,J_PMO_PARAM C WHERE (A.PMO_LOC_GLOBALE = B.CODE) AND"
                                  " (A.CODE_PTM = C.CODE_PTM) AND (A.CODE_OUVRAGE = :CODE) AND %1 AND"
                                  " (B.CATEGORIE = 'P')")
                       .arg(work));
    q.bind(QStringLiteral("CODE"), code);
    q.open();
    return !q.isEmpty();
}

ReuseIndicators readReuseIndicators(db::Connection& c, const QString& step, int year)
{
    ReuseIndicators r;
    // A localisation with no summed row keeps its total at 0.
    double totalA4 = 0;
    double totalA8 = 0;
    {
        db::Query q(c, QStringLiteral(
                           "SELECT SUM(VALEUR) AS TOTAL,B.PMO_LOC_GLOBALE FROM T_MESURES_STEP A,T_PT_MESURE B WHERE"
                           " (A.CODE_PTM = B.CODE_PTM) AND (B.CODE_OUVRAGE = :S) AND (B.TYPE_OUVRAGE = 'STEP') AND"
                           " (B.TYPE_OUVRAGE_LOC = '3') AND (A.CODE_PARAM = '1552') AND (A.F_ANALYSEE = '23') AND"
                           " (A.FINALITE = '1') AND (EXTRACT(YEAR FROM A.DATE_MESURE) = :Y) AND"
                           " (B.PMO_LOC_GLOBALE IN ('A4','A8')) AND (A.CODE_REM NOT IN ('0','5')) AND"
                           " (A.QUALIF <> '2') GROUP BY B.PMO_LOC_GLOBALE"));
        q.bind(QStringLiteral("S"), step).bind(QStringLiteral("Y"), year);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const QString location = q[QStringLiteral("PMO_LOC_GLOBALE")].toString();
            const double total = q[QStringLiteral("TOTAL")].toDouble();
            if (location == QLatin1String("A4"))
                totalA4 = total;
            else if (location == QLatin1String("A8"))
                totalA8 = total;
        }
    }
    // Means divide by the calendar days of the year, not by the days measured: 36500 m3 at A4 in
    // 2023 gives 100 m3/day.
    const int days = QDate::isLeapYear(year) ? 366 : 365;
    r.meanA4 = totalA4 / days;
    r.meanA8 = totalA8 / days;
    // Tested on the A4 total so that a missing A4 gives 0 rather than a division by zero; means of
    // 100 and 40 give 40 %.
    r.share = totalA4 == 0 ? 0 : r.meanA8 * 100 / r.meanA4;

    db::Query q(c, QStringLiteral("SELECT VALEUR_REUT,TYPE_REUT FROM T_REUT WHERE (S_ID = :S) AND"
                                  " (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3') AND (ANNEE = :Y)"));
    q.bind(QStringLiteral("S"), step).bind(QStringLiteral("Y"), year);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString type = q[QStringLiteral("TYPE_REUT")].toString();
        // A type outside kReuseTypes is ignored; when a type has several rows, the last one read
        // wins.
        for (size_t i = 0; i < kReuseTypes.size(); ++i)
            if (type == QLatin1String(kReuseTypes[i]))
                r.volumes[i] = q[QStringLiteral("VALEUR_REUT")].toDouble();
    }
    double sum = 0;
    for (double v : r.volumes)
        sum += v;
    for (size_t i = 0; i < kReuseTypes.size(); ++i)
        r.shares[i] = sum == 0 ? 0 : r.volumes[i] * 100 / sum;
    return r;
}

} // namespace quendal::plant
