/*
 * Builds, without running them, the SQL text and named parameters of each list the consultation
 * window shows: raw measurements, dated and yearly sludge, by-products, comments, events, point
 * events and daily results. Most lists come in two forms: a filtered form that appends the
 * selection and binds DEBUT and FIN, and a Default form with neither. Plant and collection-system
 * rows are told apart by workCondition and workParams, which bind S_ID and SY_SANDRE. Sludge and
 * by-products select connections leaving either one. Comments and events take a single CODE for
 * the one side asked for.
 */
#include "consultation/core/Queries.h"

namespace quendal::consultation {

namespace {

const QString kDebut = QStringLiteral("DEBUT");
const QString kFin = QStringLiteral("FIN");

// Every period-filtered statement binds these two names, so each SQL fragment must spell them
// :DEBUT and :FIN.
void bindPeriod(db::Params& p, const Period& period)
{
    p.insert(kDebut, period.debut);
    p.insert(kFin, period.fin);
}

// --- raw measurements -----------------------------------------------------

QString measuresPart(bool network)
{
    // %1 fills the constant OUVRAGEC column with the side's label, and %2 with the side's work
    // condition, written out with the B. alias. The two-string arg call replaces both markers in
    // one pass. Every lookup is an inner join in the WHERE clause, so a measurement lacking any
    // lookup row is not listed.
    return QStringLiteral(
               "SELECT A.CODE_REM,B.TYPE_OUVRAGE_LOC,A.CODE_PTM,A.DATE_MESURE,B.PMO_CODE,B.PMO_LIBELLE,A.CODE_PARAM,"
               "F.LIB_LONG,A.VALEUR,D.LIBELLE AS LIB_UNITE,A.FINALITE,G.LIBELLE AS LIB_FINALITE,H.SIGNE,I.NomMethode,"
               "J.LIBELLE AS LIB_QUALIF,K.LIBELLE AS LIB_STATUT,L.LbFractionAnalysee,A.LSANA,A.LQANA,A.LDANA,"
               "M.NOM AS LABO,N.NOM AS PROD,H.MNEMONIQUE,CAST('%1' AS VARCHAR(10)) AS OUVRAGEC "
               "FROM T_MESURES_STEP A,T_PT_MESURE B,L_UNITES D,L_TYPE_LOCPT E,L_PARAM_AS F,L_FINALITE G,L_REMARQUE H,"
               "L_METHODES_ANAL I,L_QUALIF_ANAL J,L_STATUT_ANAL K,L_FRACT_ANAL L,L_INTERVENANT M,L_INTERVENANT N "
               "WHERE (A.CODE_PTM = B.CODE_PTM) AND (A.CODE_U = D.CODE_UNITE) AND (B.PMO_LOC_GLOBALE = E.CODE) AND "
               "(A.CODE_PARAM = F.CODE) AND (A.FINALITE = G.CODE_FINALITE) AND (A.CODE_REM = H.CODE_REMARQUE) AND "
               "(A.METHODE = I.CdMethode) AND (A.QUALIF = J.CODE_Q) AND (A.STATUT = K.CODE_STATUT) AND "
               "(A.F_ANALYSEE = L.CdFractionAnalysee) AND (E.CATEGORIE <> 'P') AND %2 AND "
               "(A.LABORATOIRE = M.CODE_INTERVENANT) AND (A.PRODUCTEUR = N.CODE_INTERVENANT)")
        .arg(network ? QStringLiteral("Syst. Coll.") : QStringLiteral("Station"),
             network ? QStringLiteral("(B.CODE_OUVRAGE = :SY_SANDRE) AND (B.TYPE_OUVRAGE <> 'STEP') AND "
                                      "(B.TYPE_OUVRAGE_LOC = '2')")
                     : QStringLiteral("(B.CODE_OUVRAGE = :S_ID) AND (B.TYPE_OUVRAGE = 'STEP') AND "
                                      "(B.TYPE_OUVRAGE_LOC = '3')"));
}

// The point, parameter and period conditions of both parts.
QString measureConditions(const MeasureSelection& s, db::Params& p, const Period& period)
{
    // Every condition uses the A. alias found in both parts, so one string serves the plant part
    // and the collection-system part alike, and each parameter is bound only once.
    QString sql;
    if (s.point) {
        sql += QStringLiteral(" AND (A.CODE_PTM = :CODE_PTM)");
        p.insert(QStringLiteral("CODE_PTM"), *s.point);
    }
    if (!s.param.isEmpty()) {
        sql += QStringLiteral(" AND (A.CODE_PARAM = :CODE_PARAM)");
        p.insert(QStringLiteral("CODE_PARAM"), s.param);
    }
    bindPeriod(p, period);
    return sql + QStringLiteral(" AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN)");
}

// The two parts of a scope joined by a union, each with `conditions`.
QString byScope(Scope scope, const QString& plant, const QString& network, const QString& conditions)
{
    // Tous leaves the switch and yields the union of both parts, each with its own copy of the
    // conditions. UNION also drops rows that are identical in both parts.
    switch (scope) {
    case Scope::Station: return plant + conditions;
    case Scope::Systeme: return network + conditions;
    case Scope::Tous: break;
    }
    return plant + conditions + QStringLiteral(" UNION ") + network + conditions;
}

// --- sludge and by-products ------------------------------------------------

const QString kLeaving = QStringLiteral(
    "(((B.CODE_OUVRAGE_AMONT = :S_ID) AND (B.TYPE_OUVRAGE_AMONT = '4')) OR "
    "((B.CODE_OUVRAGE_AMONT = :SY_SANDRE) AND (B.TYPE_OUVRAGE_AMONT = '3')))");

// periode '1' selects dated sludge and '365' yearly sludge. NATURE_FLUX '2' marks sludge, while
// by-products take every other nature.
QString sludgeSelect(const QString& periode)
{
    return QStringLiteral("SELECT A.CODE_CONNEXION,A.DATE_DEBUT,A.MASSE,A.VOLUME,A.MS,A.SAISIE,B.TYPE_OUVRAGE_AVAL,"
                          "C.LIBELLE,B.CODE_OUVRAGE_AVAL,B.CODE_OUVRAGE_AMONT FROM T_DEST_BOUES A,T_CONNEXION B,"
                          "L_TYPE_OUVR_VLC C WHERE (A.PERIODE = '%1') AND (A.CODE_CONNEXION = B.CODE_CONNEXION) AND "
                          "(B.TYPE_OUVRAGE_AVAL = C.CODE_TYPE_OUVRAGE) AND (B.NATURE_FLUX = '2') AND ")
               .arg(periode)
        + kLeaving;
}

const QString kSludgeOrder = QStringLiteral(" ORDER BY A.DATE_DEBUT,C.LIBELLE");

QString byProductSelect()
{
    // A by-product whose parameter has no unit in the lists (a database whose
    // lists lack the units of characteristic values) is listed all the same,
    // its unit blank.
    return QStringLiteral("SELECT A.CODE_CONNEXION,A.SAISIE,A.DATE_DEBUT,A.VAL_CARACT,A.PROPORTION,B.NATURE_FLUX,"
                          "B.TYPE_OUVRAGE_AVAL,C.LIBELLE AS LIB_TYPEO,D.LIBELLE AS LIB_TYPEF,F.LIBELLE AS LIB_UNITE,"
                          "B.CODE_OUVRAGE_AVAL,B.CODE_OUVRAGE_AMONT FROM T_SOUS_PRODUITS A "
                          "INNER JOIN T_CONNEXION B ON (A.CODE_CONNEXION = B.CODE_CONNEXION) "
                          "INNER JOIN L_TYPE_OUVR_VLC C ON (B.TYPE_OUVRAGE_AVAL = C.CODE_TYPE_OUVRAGE) "
                          "INNER JOIN L_TYPE_FLUX D ON (B.NATURE_FLUX = D.CODE_FLUX) "
                          "LEFT JOIN (L_J_PARAM_UNITE_VLC E INNER JOIN L_UNITES F ON (E.CODE_UNITE_T = F.CODE_UNITE)) "
                          "ON (A.CODE_PARAM = E.CODE) WHERE (B.NATURE_FLUX <> '2') AND ")
        + kLeaving;
}

const QString kByProductOrder = QStringLiteral(" ORDER BY A.DATE_DEBUT,D.LIBELLE,C.LIBELLE");

// --- comments and events ---------------------------------------------------

QString commentSelect(bool network)
{
    // C_TEXTE holds the first 200 characters, cast to VARCHAR(200), while COMMENTAIRE keeps the
    // full text. The network flag decides which side CODE is compared against.
    return QStringLiteral("SELECT DATE_DEBUT,DATE_FIN,CODE_COMMENTAIRE,COMMENTAIRE,"
                          "CAST(LEFT(COMMENTAIRE,200) AS VARCHAR(200)) AS C_TEXTE FROM T_COMMENTAIRE WHERE ")
        + (network ? QStringLiteral("(CODE_OUVRAGE = :CODE) AND (TYPE_OUVRAGE <> 'STEP') AND (TYPE_OUVRAGE_LOC = '2')")
                   : QStringLiteral("(CODE_OUVRAGE = :CODE) AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3')"));
}

QString eventSelect(bool network)
{
    return QStringLiteral("SELECT A.FINALITE,A.DECLASS_EVT,A.CODE_OUVR,A.TYPE_OUVRAGE,A.TYPE_OUVRAGE_LOC,A.DATE_EV,"
                          "A.TYPE_EV,A.COM_EV,CAST(LEFT(A.COM_EV,200) AS VARCHAR(200)) AS C_TEXTE,B.NOM_EV,B.NATURE "
                          "FROM T_EVENEMENT A,L_TYPE_EVT B WHERE (A.TYPE_EV = B.TYPE_EV) AND ")
        + (network
               ? QStringLiteral("(A.CODE_OUVR = :CODE) AND (A.TYPE_OUVRAGE <> 'STEP') AND (A.TYPE_OUVRAGE_LOC = '2')")
               : QStringLiteral("(A.CODE_OUVR = :CODE) AND (A.TYPE_OUVRAGE = 'STEP') AND (A.TYPE_OUVRAGE_LOC = '3')"));
}

// Only collection-system points are selected, so the code bound to CODE must be the
// collection-system code.
const QString kPointEventSelect = QStringLiteral(
    "SELECT A.FINALITE,A.DECLASS_EVT,A.CODE_PTM,C.PMO_LIBELLE,A.DATE_EV,A.TYPE_EV,A.COM_EV,"
    "CAST(LEFT(A.COM_EV,200) AS VARCHAR(200)) AS C_TEXTE,B.NOM_EV,B.NATURE FROM T_EVT_PTM A,L_TYPE_EVT B,"
    "T_PT_MESURE C WHERE (A.TYPE_EV = B.TYPE_EV) AND (A.CODE_PTM = C.CODE_PTM) AND (C.CODE_OUVRAGE = :CODE) AND "
    "(C.TYPE_OUVRAGE <> 'STEP') AND (C.TYPE_OUVRAGE_LOC = '2')");

const QString kCommentOrder = QStringLiteral(" ORDER BY DATE_DEBUT,DATE_FIN");
const QString kEventOrder = QStringLiteral(" ORDER BY A.DATE_EV,A.TYPE_EV");

db::Params codeParams(const QString& code)
{
    // An empty code is bound as a text null rather than "", so no row compares equal to it.
    return {{QStringLiteral("CODE"), code.isEmpty() ? db::nullOf(db::FieldType::Text) : QVariant(code)}};
}

// --- daily results ---------------------------------------------------------

const QString kResultSelect = QStringLiteral(
    "SELECT A.*,B.LIBELLE,C.LIB_LONG FROM ((T_RESULT_J A INNER JOIN L_FINALITE B ON "
    "(A.FINALITE = B.CODE_FINALITE)) INNER JOIN L_PARAM_AS C ON (A.CODE_PARAM = C.CODE)) LEFT JOIN T_HIST_STEP D ON "
    "((A.CODE_OUVR = D.S_ID) AND (D.ANNEE_VALIDITE = EXTRACT(YEAR FROM A.DATE_MESURE))) WHERE (A.CODE_OUVR = :S_ID)");
const QString kResultOrder = QStringLiteral(" ORDER BY A.DATE_MESURE,A.CODE_PARAM,A.FINALITE");

} // namespace

// With prefix "A." and column "CODE_OUVRAGE" this gives (((A.CODE_OUVRAGE = :S_ID) AND
// (A.TYPE_OUVRAGE = 'STEP') AND (A.TYPE_OUVRAGE_LOC = '3')) OR ((A.CODE_OUVRAGE = :SY_SANDRE) AND
// (A.TYPE_OUVRAGE <> 'STEP') AND (A.TYPE_OUVRAGE_LOC = '2'))). An empty prefix leaves the columns
// unqualified.
QString workCondition(const QString& prefix, const QString& codeColumn)
{
    const QString code = prefix + codeColumn;
    const QString kind = prefix + QStringLiteral("TYPE_OUVRAGE");
    const QString loc = prefix + QStringLiteral("TYPE_OUVRAGE_LOC");
    return QStringLiteral("(((%1 = :S_ID) AND (%2 = 'STEP') AND (%3 = '3')) OR "
                          "((%1 = :SY_SANDRE) AND (%2 <> 'STEP') AND (%3 = '2')))")
        .arg(code, kind, loc);
}

// With no collection system, SY_SANDRE is a text null, so only the plant branch of a work
// condition can match.
db::Params workParams(const QString& step, const QString& sySandre)
{
    return {{QStringLiteral("S_ID"), step},
            {QStringLiteral("SY_SANDRE"), sySandre.isEmpty() ? db::nullOf(db::FieldType::Text) : QVariant(sySandre)}};
}

Statement rawMeasures(const QString& step, const QString& sySandre, const MeasureSelection& selection,
                      const Period& period)
{
    // The parameters must exist before measureConditions runs, because it adds the point,
    // parameter and period to them while returning the SQL.
    Statement s{QString(), workParams(step, sySandre)};
    const QString conditions = measureConditions(selection, s.params, period);
    // The ORDER BY uses output column names that both union parts share; placed after a UNION, it
    // sorts the whole result.
    s.sql = byScope(selection.scope, measuresPart(false), measuresPart(true), conditions)
            + QStringLiteral(" ORDER BY DATE_MESURE,CODE_PARAM,FINALITE,PMO_CODE");
    return s;
}

Statement rawMeasuresDefault(const QString& step, const QString& sySandre, Scope scope)
{
    // The default form adds no conditions, so it lists the chosen side's measurements for every
    // date and parameter, unsorted.
    return {byScope(scope, measuresPart(false), measuresPart(true), QString()), workParams(step, sySandre)};
}

Statement rawMeasureFractions(const QString& step, const QString& sySandre, const MeasureSelection& selection,
                              const Period& period)
{
    Statement s{QString(), workParams(step, sySandre)};
    const QString conditions = measureConditions(selection, s.params, period);
    // WHERE (1 = 1) lets conditions that each begin with AND be appended unchanged.
    const QString part = QStringLiteral("SELECT DISTINCT(A.F_ANALYSEE) FROM T_MESURES_STEP A WHERE (1 = 1)");
    if (selection.scope == Scope::Tous)
        s.sql = QStringLiteral("SELECT DISTINCT(A.F_ANALYSEE) FROM (") + part + conditions + QStringLiteral(" UNION ")
                + part + conditions + QStringLiteral(") A");
    else
        s.sql = part + conditions;
    return s;
}

Statement datedSludge(const QString& step, const QString& sySandre, const QString& destination, const Period& period)
{
    // A destination, when given, narrows the list to one downstream work kind; empty means every
    // destination.
    Statement s{sludgeSelect(QStringLiteral("1")), workParams(step, sySandre)};
    if (!destination.isEmpty()) {
        s.sql += QStringLiteral(" AND (B.TYPE_OUVRAGE_AVAL = :DESTINATION)");
        s.params.insert(QStringLiteral("DESTINATION"), destination);
    }
    bindPeriod(s.params, period);
    s.sql += QStringLiteral(" AND (A.DATE_DEBUT BETWEEN :DEBUT AND :FIN)") + kSludgeOrder;
    return s;
}

Statement yearlySludge(const QString& step, const QString& sySandre, const Period& period)
{
    Statement s{sludgeSelect(QStringLiteral("365")) + QStringLiteral(" AND (A.DATE_DEBUT BETWEEN :DEBUT AND :FIN)")
                    + kSludgeOrder,
                workParams(step, sySandre)};
    bindPeriod(s.params, period);
    return s;
}

Statement byProducts(const QString& step, const QString& sySandre, const QString& destination, const QString& nature,
                     const Period& period)
{
    Statement s{byProductSelect(), workParams(step, sySandre)};
    if (!destination.isEmpty()) {
        s.sql += QStringLiteral(" AND (B.TYPE_OUVRAGE_AVAL = :DESTINATION)");
        s.params.insert(QStringLiteral("DESTINATION"), destination);
    }
    if (!nature.isEmpty()) {
        s.sql += QStringLiteral(" AND (B.NATURE_FLUX = :NATURE)");
        s.params.insert(QStringLiteral("NATURE"), nature);
    }
    bindPeriod(s.params, period);
    s.sql += QStringLiteral(" AND (A.DATE_DEBUT BETWEEN :DEBUT AND :FIN)") + kByProductOrder;
    return s;
}

Statement datedSludgeDefault(const QString& step, const QString& sySandre)
{
    return {sludgeSelect(QStringLiteral("1")) + kSludgeOrder, workParams(step, sySandre)};
}

Statement yearlySludgeDefault(const QString& step, const QString& sySandre)
{
    return {sludgeSelect(QStringLiteral("365")) + kSludgeOrder, workParams(step, sySandre)};
}

Statement byProductsDefault(const QString& step, const QString& sySandre)
{
    return {byProductSelect() + kByProductOrder, workParams(step, sySandre)};
}

Statement comments(const QString& code, bool network, const Period& period)
{
    // Comments are taken when they overlap the period, not only when they start in it. A comment
    // ending on the period's first day, or starting on its last, is listed.
    Statement s{commentSelect(network) + QStringLiteral(" AND (DATE_FIN >= :DEBUT) AND (DATE_DEBUT <= :FIN)")
                    + kCommentOrder,
                codeParams(code)};
    bindPeriod(s.params, period);
    return s;
}

Statement events(const QString& code, bool network, const Period& period)
{
    Statement s{eventSelect(network) + QStringLiteral(" AND (A.DATE_EV BETWEEN :DEBUT AND :FIN)") + kEventOrder,
                codeParams(code)};
    bindPeriod(s.params, period);
    return s;
}

Statement pointEvents(const QString& sySandre, std::optional<int> point, const Period& period)
{
    Statement s{kPointEventSelect, codeParams(sySandre)};
    // The point is an integer code; when absent, every collection-system point is listed.
    if (point) {
        s.sql += QStringLiteral(" AND (A.CODE_PTM = :CODE_PTM)");
        s.params.insert(QStringLiteral("CODE_PTM"), *point);
    }
    bindPeriod(s.params, period);
    s.sql += QStringLiteral(" AND (A.DATE_EV BETWEEN :DEBUT AND :FIN)") + kEventOrder;
    return s;
}

Statement commentsDefault(const QString& code, bool network)
{
    return {commentSelect(network) + kCommentOrder, codeParams(code)};
}

Statement eventsDefault(const QString& code, bool network)
{
    return {eventSelect(network) + kEventOrder, codeParams(code)};
}

Statement pointEventsDefault(const QString& sySandre)
{
    return {kPointEventSelect + kEventOrder, codeParams(sySandre)};
}

Statement dailyResults(const QString& step, const ResultSelection& selection, const Period& period)
{
    Statement s{kResultSelect, {{QStringLiteral("S_ID"), step}}};
    if (!selection.finalite.isEmpty()) {
        s.sql += QStringLiteral(" AND (A.FINALITE = :FINALITE)");
        s.params.insert(QStringLiteral("FINALITE"), selection.finalite);
    }
    if (!selection.param.isEmpty()) {
        s.sql += QStringLiteral(" AND (A.CODE_PARAM = :CODE_PARAM)");
        s.params.insert(QStringLiteral("CODE_PARAM"), selection.param);
    }
    // The national list keeps parameters flagged LISTE_EU and admits code 1305 only when the
    // plant's T_HIST_STEP row for the measure's year has DO_MES 'O'. Without such a row D.DO_MES
    // is null and those rows drop out.
    if (selection.national)
        s.sql += QStringLiteral(" AND (C.LISTE_EU = 'O') AND ((A.CODE_PARAM <> '1305') OR "
                                "((A.CODE_PARAM = '1305') AND (D.DO_MES = 'O')))");
    bindPeriod(s.params, period);
    s.sql += QStringLiteral(" AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN)") + kResultOrder;
    return s;
}

Statement dailyResultsDefault(const QString& step)
{
    // Every daily result of the plant, with no finality, parameter or period filter.
    return {kResultSelect + kResultOrder, {{QStringLiteral("S_ID"), step}}};
}

} // namespace quendal::consultation
