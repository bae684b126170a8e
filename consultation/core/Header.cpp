/*
 * Reads, once per opened plant, everything the consultation window's header and selectors need,
 * and returns it as one PlantHeader. readPlantHeader first looks up the plant's name and
 * collection-system code, because the shared work parameters (S_ID and SY_SANDRE) depend on that
 * code. It then fills each selector through readSelector, which keeps the query's order, or
 * readPoints, which re-sorts by location. It finishes with the extra parameters, the département
 * and dataSpan. Every query runs on the connection passed in, and nothing is kept between calls.
 */
#include "consultation/core/Header.h"

#include "consultation/core/Queries.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <vector>

namespace quendal::consultation {

namespace {

// The selection of the plant's points and of its collection system's.
const QString kWorkPoints = workCondition(QStringLiteral("A."), QStringLiteral("CODE_OUVRAGE"));

// The connections leaving the plant (upstream kind "4") or its collection
// system ("3").
const QString kLeaving = QStringLiteral(
    "(((B.CODE_OUVRAGE_AMONT = :S_ID) AND (B.TYPE_OUVRAGE_AMONT = '4')) OR "
    "((B.CODE_OUVRAGE_AMONT = :SY_SANDRE) AND (B.TYPE_OUVRAGE_AMONT = '3')))");

// Turns each row of an already ordered query into one entry, with codes and items at the same
// index. The item is "code|label" unless labelAlone asks for the label by itself. An empty result
// gives an empty selector.
Selector readSelector(db::Connection& c, const QString& sql, const db::Params& params, const QString& codeField,
                      const QString& labelField, bool labelAlone = false)
{
    db::Query q(c, sql);
    q.bind(params);
    q.open();
    Selector s;
    for (q.first(); !q.eof(); q.next()) {
        const QString code = q[codeField].toString();
        s.codes << code;
        s.items << (labelAlone ? q[labelField].toString() : code + QLatin1Char('|') + q[labelField].toString());
    }
    return s;
}

// The points of a location-ordered query: by the location's letter, then by
// its number (read leniently: a location without a number sorts first), then
// by label and code. The item shows the location and the label.
Selector readPoints(db::Connection& c, const QString& sql, const db::Params& params)
{
    // Each row is kept with its parsed location number so that the sort compares numbers, not
    // text; as text "A10" would come before "A2".
    struct Point {
        QString code, location, label;
        double number = 0;
    };
    db::Query q(c, sql);
    q.bind(params);
    q.open();
    std::vector<Point> points;
    for (q.first(); !q.eof(); q.next()) {
        Point p{q[QStringLiteral("CODE_PTM")].toString(), q[QStringLiteral("PMO_LOC_GLOBALE")].toString(),
                q[QStringLiteral("PMO_LIBELLE")].toString()};
        bool ok = false;
        // Everything after the location's first character is read as a number: "A3" gives 3 and
        // "A12" gives 12. A bare "A" or a non-numeric tail fails and falls back to 0.
        const double n = p.location.mid(1).toDouble(&ok);
        p.number = ok ? n : 0;
        points.push_back(p);
    }
    // stable_sort keeps the query's order for points equal on all four keys. The last tie-break
    // compares codes as integers, so "9" sorts before "10". A code that is not a number converts
    // to 0.
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) {
        const QString la = a.location.left(1);
        const QString lb = b.location.left(1);
        if (la != lb)
            return la < lb;
        if (a.number != b.number)
            return a.number < b.number;
        if (a.label != b.label)
            return a.label < b.label;
        return a.code.toLongLong() < b.code.toLongLong();
    });
    Selector s;
    for (const Point& p : points) {
        s.codes << p.code;
        s.items << p.location + QLatin1Char('|') + p.label;
    }
    return s;
}

} // namespace

// Seven subqueries, one per kind of data, each give their own minimum and maximum after SINCE. The
// outer query takes the least minimum and the greatest maximum over their union, so one span
// covers every kind together.
std::pair<QDate, QDate> dataSpan(db::Connection& c, const QString& step, const QString& sySandre, const QDate& today)
{
    // The condition is built per table because the code column is CODE_OUVR in T_EVENEMENT and
    // CODE_OUVRAGE elsewhere. The measurement part needs the B. alias, since its location columns
    // come from T_PT_MESURE.
    const QString works = workCondition(QString(), QStringLiteral("CODE_OUVR"));
    const QString pointWorks = workCondition(QString(), QStringLiteral("CODE_OUVRAGE"));
    const QString commentWorks = pointWorks;
    const QString measureWorks = workCondition(QStringLiteral("B."), QStringLiteral("CODE_OUVRAGE"));
    const QString& leaving = kLeaving;
    const QStringList parts{
        QStringLiteral("SELECT MIN(DATE_MESURE) AS DATE_MIN,MAX(DATE_MESURE) AS DATE_MAX FROM T_RESULT_J "
                       "WHERE (CODE_OUVR = :S_ID) AND (DATE_MESURE > :SINCE)"),
        QStringLiteral("SELECT MIN(DATE_MESURE) AS DATE_MIN,MAX(DATE_MESURE) AS DATE_MAX FROM T_MESURES_STEP A,"
                       "T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) AND ")
            + measureWorks + QStringLiteral(" AND (A.DATE_MESURE > :SINCE)"),
        QStringLiteral("SELECT MIN(DATE_EV) AS DATE_MIN,MAX(DATE_EV) AS DATE_MAX FROM T_EVENEMENT WHERE ") + works
            + QStringLiteral(" AND (DATE_EV > :SINCE)"),
        QStringLiteral("SELECT MIN(DATE_EV) AS DATE_MIN,MAX(DATE_EV) AS DATE_MAX FROM T_EVT_PTM WHERE (CODE_PTM IN "
                       "(SELECT CODE_PTM FROM T_PT_MESURE WHERE ")
            + pointWorks + QStringLiteral(")) AND (DATE_EV > :SINCE)"),
        QStringLiteral("SELECT MIN(DATE_DEBUT) AS DATE_MIN,MAX(DATE_DEBUT) AS DATE_MAX FROM T_COMMENTAIRE WHERE ")
            + commentWorks + QStringLiteral(" AND (DATE_DEBUT > :SINCE)"),
        QStringLiteral("SELECT MIN(DATE_DEBUT) AS DATE_MIN,MAX(DATE_DEBUT) AS DATE_MAX FROM T_DEST_BOUES A,"
                       "T_CONNEXION B WHERE (A.CODE_CONNEXION = B.CODE_CONNEXION) AND (A.DATE_DEBUT > :SINCE) AND ")
            + leaving,
        QStringLiteral("SELECT MIN(DATE_DEBUT) AS DATE_MIN,MAX(DATE_DEBUT) AS DATE_MAX FROM T_SOUS_PRODUITS A,"
                       "T_CONNEXION B WHERE (A.CODE_CONNEXION = B.CODE_CONNEXION) AND (A.DATE_DEBUT > :SINCE) AND ")
            + leaving,
    };
    db::Query q(c, QStringLiteral("SELECT MIN(X.DATE_MIN) AS DATE_MIN,MAX(X.DATE_MAX) AS DATE_MAX FROM (")
                       + parts.join(QStringLiteral(" UNION ")) + QStringLiteral(") X"));
    q.bind(workParams(step, sySandre));
    // SINCE is today minus kToutesMonths (84 months, seven years). Every part compares with a
    // strict ">", so a record dated exactly on that day is left out.
    q.bind(QStringLiteral("SINCE"), db::naiveDateTime(today.addMonths(-kToutesMonths)));
    q.open();
    // When no part has a row after SINCE, the aggregate row still comes back, but with null
    // values; hence the check on DATE_MIN. The span then falls back to the whole of today's
    // calendar year.
    if (q.isEmpty() || q[QStringLiteral("DATE_MIN")].isNull())
        return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    return {q[QStringLiteral("DATE_MIN")].toDate(), q[QStringLiteral("DATE_MAX")].toDate()};
}

PlantHeader readPlantHeader(db::Connection& c, const QString& step, const QDate& today)
{
    PlantHeader h;
    h.step = step;
    {
        db::Query q(c, QStringLiteral("SELECT SY_SANDRE,S_NOM FROM T_STEP WHERE (S_ID = :S_ID)"));
        q.bind(QStringLiteral("S_ID"), step);
        q.open();
        if (!q.isEmpty()) {
            h.sySandre = q[QStringLiteral("SY_SANDRE")].toString();
            h.name = q[QStringLiteral("S_NOM")].toString();
        }
    }
    // These parameters can only be built after the T_STEP lookup. An unknown plant leaves sySandre
    // empty, which workParams binds as a text null, so only the plant branches of a condition can
    // then select rows.
    const db::Params work = workParams(step, h.sySandre);

    // The join with L_TYPE_LOCPT drops locations of category P, and the join with T_MESURES_STEP
    // keeps only points with at least one measurement. DISTINCT collapses the
    // one-row-per-measurement result back to one row per point.
    h.points = readPoints(
        c,
        QStringLiteral("SELECT DISTINCT A.CODE_PTM,A.PMO_LIBELLE,A.PMO_LOC_GLOBALE FROM T_PT_MESURE A,T_MESURES_STEP B,"
                       "L_TYPE_LOCPT C WHERE (A.CODE_PTM = B.CODE_PTM) AND (A.PMO_LOC_GLOBALE = C.CODE) AND "
                       "(C.CATEGORIE <> 'P') AND ")
            + kWorkPoints,
        work);
    // Only the collection-system branch appears in this query, so the plant's own points never
    // reach this selector.
    h.pointsEvt = readPoints(
        c,
        QStringLiteral("SELECT DISTINCT A.CODE_PTM,A.PMO_LIBELLE,A.PMO_LOC_GLOBALE FROM T_PT_MESURE A,T_EVT_PTM B,"
                       "L_TYPE_LOCPT C WHERE (A.CODE_PTM = B.CODE_PTM) AND (A.PMO_LOC_GLOBALE = C.CODE) AND "
                       "(C.CATEGORIE <> 'P') AND (A.CODE_OUVRAGE = :SY_SANDRE) AND (A.TYPE_OUVRAGE <> 'STEP') AND "
                       "(A.TYPE_OUVRAGE_LOC = '2')"),
        work);
    const QString measured = workCondition(QStringLiteral("C."), QStringLiteral("CODE_OUVRAGE"));
    // FREQUENT and FREQUENTB are selected, though not shown, so that the DISTINCT query can order
    // by them before the label.
    h.parametres = readSelector(
        c,
        QStringLiteral("SELECT DISTINCT A.CODE,A.LIB_LONG,A.FREQUENT,A.FREQUENTB FROM L_PARAM_AS A,T_MESURES_STEP B,"
                       "T_PT_MESURE C,L_TYPE_LOCPT D WHERE (A.CODE = B.CODE_PARAM) AND (B.CODE_PTM = C.CODE_PTM) AND "
                       "(C.PMO_LOC_GLOBALE = D.CODE) AND (D.CATEGORIE <> 'P') AND ")
            + measured + QStringLiteral(" ORDER BY FREQUENT,FREQUENTB,LIB_LONG"),
        work, QStringLiteral("CODE"), QStringLiteral("LIB_LONG"));
    // Only dated sludge (PERIODE '1') of flow nature '2' counts. Its connections must start at the
    // plant (kind 4) or at its collection system (kind 3).
    h.destinationBoue = readSelector(
        c,
        QStringLiteral("SELECT DISTINCT A.CODE_TYPE_OUVRAGE,A.LIBELLE FROM L_TYPE_OUVR_VLC A,T_CONNEXION B,"
                       "T_DEST_BOUES C WHERE (B.CODE_CONNEXION = C.CODE_CONNEXION) AND "
                       "(A.CODE_TYPE_OUVRAGE = B.TYPE_OUVRAGE_AVAL) AND (C.PERIODE = '1') AND (B.NATURE_FLUX = '2') AND ")
            + kLeaving + QStringLiteral(" ORDER BY A.CODE_TYPE_OUVRAGE"),
        work, QStringLiteral("CODE_TYPE_OUVRAGE"), QStringLiteral("LIBELLE"));
    // The other flows take every nature but '2' and have no period column, so their destinations
    // and natures come straight from T_CONNEXION.
    h.destinationSP = readSelector(
        c,
        QStringLiteral("SELECT DISTINCT A.CODE_TYPE_OUVRAGE,A.LIBELLE FROM L_TYPE_OUVR_VLC A,T_CONNEXION B WHERE "
                       "(A.CODE_TYPE_OUVRAGE = B.TYPE_OUVRAGE_AVAL) AND (B.NATURE_FLUX <> '2') AND ")
            + kLeaving + QStringLiteral(" ORDER BY A.CODE_TYPE_OUVRAGE"),
        work, QStringLiteral("CODE_TYPE_OUVRAGE"), QStringLiteral("LIBELLE"));
    h.natureFlux = readSelector(
        c,
        QStringLiteral("SELECT DISTINCT A.CODE_FLUX,A.LIBELLE FROM L_TYPE_FLUX A,T_CONNEXION B WHERE "
                       "(A.CODE_FLUX = B.NATURE_FLUX) AND (B.NATURE_FLUX <> '2') AND ")
            + kLeaving + QStringLiteral(" ORDER BY A.CODE_FLUX"),
        work, QStringLiteral("CODE_FLUX"), QStringLiteral("LIBELLE"));
    // Daily results belong to the plant alone, so only S_ID is compared, even though the full work
    // parameters are passed.
    h.parametreResultat = readSelector(
        c,
        QStringLiteral("SELECT DISTINCT A.CODE,A.LIB_LONG,A.FREQUENT,A.FREQUENTB FROM L_PARAM_AS A,T_RESULT_J B "
                       "WHERE (A.CODE = B.CODE_PARAM) AND (B.CODE_OUVR = :S_ID) ORDER BY FREQUENT,FREQUENTB,LIB_LONG"),
        work, QStringLiteral("CODE"), QStringLiteral("LIB_LONG"));
    h.finaliteResultat = readSelector(
        c,
        QStringLiteral("SELECT DISTINCT A.CODE_FINALITE,A.LIBELLE FROM L_FINALITE A,T_RESULT_J B "
                       "WHERE (A.CODE_FINALITE = B.FINALITE) AND (B.CODE_OUVR = :S_ID) ORDER BY CODE_FINALITE"),
        work, QStringLiteral("CODE_FINALITE"), QStringLiteral("LIBELLE"));
    h.pointsA1 = readPoints(
        c,
        QStringLiteral("SELECT DISTINCT A.CODE_PTM,A.PMO_LIBELLE,A.PMO_LOC_GLOBALE FROM T_PT_MESURE A,"
                       "T_MESURES_RESEAU B,L_TYPE_LOCPT C WHERE (A.CODE_PTM = B.CODE_PTM) AND "
                       "(A.PMO_LOC_GLOBALE = C.CODE) AND (A.CODE_OUVRAGE = :SY_SANDRE) AND "
                       "(A.TYPE_OUVRAGE <> 'STEP') AND (A.TYPE_OUVRAGE_LOC = '2') AND "
                       "(A.PMO_LOC_GLOBALE IN ('A1','R1')) AND (A.PMO_TAILLE IN ('B','C'))"),
        work);
    // This query has no parameters and no ORDER BY, so the documents follow whatever order the
    // database returns.
    h.documents = readSelector(c, QStringLiteral("SELECT CODE_DOCUMENT,LIBELLE FROM L_DOCUMENTS"), {},
                               QStringLiteral("CODE_DOCUMENT"), QStringLiteral("LIBELLE"), true);
    {
        // The left joins keep the plant's extra parameters even when a code has no label in
        // L_PARAM_AS. Such a label, like an unset code, reads as an empty string.
        db::Query q(c, QStringLiteral(
            "SELECT A.PARAM1,B.LIB_LONG AS LIB_PARAM1,A.PARAM2,C.LIB_LONG AS LIB_PARAM2,A.PARAM3,"
            "D.LIB_LONG AS LIB_PARAM3 FROM ((T_AUTRE_PARAM A LEFT JOIN L_PARAM_AS B ON (A.PARAM1 = B.CODE)) "
            "LEFT JOIN L_PARAM_AS C ON (A.PARAM2 = C.CODE)) LEFT JOIN L_PARAM_AS D ON (A.PARAM3 = D.CODE) "
            "WHERE (S_ID = :S_ID)"));
        q.bind(QStringLiteral("S_ID"), step);
        q.open();
        if (!q.isEmpty()) {
            // Only the first row is read. Without a row, all three entries keep their empty code
            // and label.
            q.first();
            for (int i = 0; i < 3; ++i)
                h.autresParams[size_t(i)] = {q[QStringLiteral("PARAM%1").arg(i + 1)].toString(),
                                             q[QStringLiteral("LIB_PARAM%1").arg(i + 1)].toString()};
        }
    }
    {
        // The département comes from the plant's commune, joined on its INSEE number. No match
        // leaves dep empty.
        db::Query q(c, QStringLiteral("SELECT DEP FROM T_STEP A,L_COMMUNES B WHERE (A.S_C_INSEE = B.NUMERO) AND "
                                      "(A.S_ID = :S_ID)"));
        q.bind(QStringLiteral("S_ID"), step);
        q.open();
        if (!q.isEmpty())
            h.dep = q[QStringLiteral("DEP")].toString();
    }
    // This runs last because it needs the collection-system code read at the start.
    std::tie(h.min, h.max) = dataSpan(c, step, h.sySandre, today);
    return h;
}

} // namespace quendal::consultation
