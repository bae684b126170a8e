/*
 * Builds each campaign statement from shared SQL fragments. The raw-measure column list and its
 * chain of joins are reused by the campaign, flow and substance-day selects. Each period variant
 * adds BETWEEN bounds, and each default drops them. Only the plant code, dates and years are
 * bound. The national choice and the département only switch between fixed pieces of text.
 */
#include "consultation/core/Rsde.h"

#include "engine/results/StepSupport.h"

namespace quendal::consultation {

namespace {

// The columns of the raw measurements and the first join.
const QString kRawColumns = QStringLiteral(
    "SELECT A.QUALIF,A.FINALITE,CAST(CASE WHEN A.ACCREPRLVT = '1' THEN 'Accrédité' WHEN A.ACCREPRLVT = '2' THEN "
    "'Non-accrédité' ELSE 'Inconnu' END AS VARCHAR(15)) As AccrePrelevement,CAST(CASE WHEN A.ACCREANA ='1' THEN "
    "'Accrédité' WHEN A.ACCREANA = '2' THEN 'Non-accrédité' ELSE 'Inconnu' END AS VARCHAR(15)) As AccreAnalyse,"
    "M.NomMethode, A.DATE_MESURE,CAST(CASE WHEN A.DHANALYSE < TO_DATE('1950-01-01 00:00:00', 'YYYY-MM-DD HH24:MI:SS') "
    "THEN NULL ELSE A.DHANALYSE END AS DATE) AS DHANALYSE, B.NOM AS PRELEV, C.PMO_LIBELLE, D.NOM AS LABO, "
    "E.NOM AS PROD, A.DHRECHANT, F.FAMILLE, F.LIB_COURT, A.CODE_PARAM,A.VALEUR, G.LIBELLE AS UNITE, "
    "H.LIBELLE AS QUALIFICATION, I.LbFractionAnalysee, J.LIBELLE AS STAT,CAST(CASE WHEN F.SUBSTANCES <> '' THEN "
    "F.SUBSTANCES ELSE F.SUBDOM END AS VARCHAR(120)) AS SUBSTANCES,A.LQANA, K.MNEMONIQUE AS REMARQUE, A.INCERTANA,"
    "CAST(CASE WHEN A.AGREANA = '0' THEN 'Laboratoire non agréé' ELSE 'Laboratoire agréé' END AS VARCHAR(20)) "
    "AS AGREMENT FROM (((((((((((T_MESURES_STEP AS A LEFT JOIN L_INTERVENANT AS B ON "
    "A.PRELEVEUR = B.CODE_INTERVENANT) ");

// The other joins.
const QString kRawJoins = QStringLiteral(
    "INNER JOIN T_PT_MESURE AS C ON A.CODE_PTM = C.CODE_PTM) LEFT JOIN L_INTERVENANT AS D ON "
    "A.LABORATOIRE = D.CODE_INTERVENANT) LEFT JOIN L_INTERVENANT AS E ON A.PRODUCTEUR = E.CODE_INTERVENANT) "
    "INNER JOIN L_PARAM_AS AS F ON A.CODE_PARAM = F.CODE) INNER JOIN L_UNITES AS G ON A.CODE_U = G.CODE_UNITE) "
    "INNER JOIN L_QUALIF_ANAL AS H ON A.QUALIF = H.CODE_Q) INNER JOIN L_FRACT_ANAL AS I ON "
    "A.F_ANALYSEE = I.CdFractionAnalysee) INNER JOIN L_STATUT_ANAL AS J ON A.STATUT = J.CODE_STATUT) "
    "INNER JOIN L_REMARQUE AS K ON A.CODE_REM = K.CODE_REMARQUE) INNER JOIN L_TYPE_LOCPT AS L ON "
    "C.PMO_LOC_GLOBALE = L.CODE) INNER JOIN L_METHODES_ANAL AS M ON A.METHODE = M.CdMethode ");

// Keeps the plant's own points (kind STEP, location "3") but drops points whose location type has
// category 'P'. It ends on AND, so every caller appends its next condition straight after it.
const QString kPlantPoints = QStringLiteral(
    "WHERE (C.TYPE_OUVRAGE = 'STEP') AND (C.TYPE_OUVRAGE_LOC = '3') AND (L.CATEGORIE <> 'P') AND ");

// A substance of the plant's list: mainland names, and overseas ones for an
// overseas plant.
QString substanceCondition(const QString& dep)
{
    // An overseas plant also accepts a row whose only name is the overseas one (SUBDOM), so a
    // substance missing from the mainland list is still kept.
    return overseasPlant(dep) ? QStringLiteral("((F.SUBSTANCES <> '') OR (F.SUBDOM <> ''))")
                              : QStringLiteral("(F.SUBSTANCES <> '')");
}

// The campaign's substances and flows.
QString campaign(const QString& dep)
{
    // The OR sits inside the parentheses with the substance test, so parameter 1552 is kept even
    // when it has no substance name. It still has to be of finality "11" and of this plant.
    return kRawColumns + kRawJoins + kPlantPoints + QStringLiteral("(A.FINALITE = '11') AND (")
        + substanceCondition(dep) + QStringLiteral(" OR (F.CODE = '1552')) AND (C.CODE_OUVRAGE = :S_ID)");
}

// The self-monitoring flows.
QString flows()
{
    // Only parameter 1552 of finality "1". How far back it reaches is decided by the caller: the
    // period statement limits it to substance days, and the default statement does not limit it.
    return kRawColumns + kRawJoins + kPlantPoints
        + QStringLiteral("(A.FINALITE = '1') AND (F.CODE = '1552') AND (C.CODE_OUVRAGE = :S_ID)");
}

// The days of the period with a substance measured.
QString substanceDays(const QString& dep)
{
    // Repeats the first join by hand because it selects only DATE_MESURE, not kRawColumns. Its
    // period uses the names DEBUT1 and FIN1, which rsdeRawMeasures binds to the same dates as
    // DEBUT and FIN.
    return QStringLiteral("SELECT DISTINCT A.DATE_MESURE FROM (((((((((((T_MESURES_STEP AS A LEFT JOIN L_INTERVENANT "
                          "AS B ON A.PRELEVEUR = B.CODE_INTERVENANT) ")
        + kRawJoins + kPlantPoints + QStringLiteral("(A.FINALITE = '11') AND ") + substanceCondition(dep)
        + QStringLiteral(" AND (C.CODE_OUVRAGE = :S_ID) AND (A.DATE_MESURE BETWEEN :DEBUT1 AND :FIN1)");
}

QString requirements(bool national)
{
    // With national set, "_EU" replaces every %1, so CONCENTRATION%1 becomes CONCENTRATION_EU.
    // Otherwise %1 is replaced by nothing and the local column is read. CONFORM and CONFORM_EU are
    // selected in both cases.
    const QString eu = national ? QStringLiteral("_EU") : QString();
    return QStringLiteral("SELECT A.FINALITE,A.CONFORM,A.CONFORM_EU,A.DATE_MESURE, A.CODE_PARAM,B.LIB_COURT, "
                          "D.LIBELLE, A.CONCENTRATION%1, A.DEBIT_ENTREE%1, A.FLUX_ENTREE%1, A.DEBIT_SORTIE%1, "
                          "A.FLUX_SORTIE%1, A.RENDEMENT%1 FROM T_RESULT_J AS A, L_PARAM_AS AS B, L_J_PARAM_UNITE AS C, "
                          "L_UNITES AS D WHERE (A.CODE_PARAM = B.CODE) AND (B.CODE = C.CODE) AND "
                          "(C.CODE_UNITE_T = D.CODE_UNITE) AND (A.FINALITE IN ('1','11')) AND "
                          "(A.TYPE_OUVRAGE = 'STEP') AND (A.TYPE_OUVRAGE_LOC = '3') AND (A.CODE_OUVR = :S_ID)")
        .arg(eu);
}

// Falls back to the SUBDOM name whenever SUBSTANCES is empty, whatever the département. The
// significance code is shown through its L_LIB_SPE label.
const QString kSynthesis = QStringLiteral(
    "SELECT A.ANNEE,CAST(CASE WHEN B.SUBSTANCES <> '' THEN B.SUBSTANCES ELSE B.SUBDOM END AS VARCHAR(150)) AS "
    "SUBSTANCES,B.FAMILLE,A.CODE_PARAM,B.LIB_COURT,C.LIB_LIBELLE,A.CAUSE,A.NB_VAL_E,A.NB_VAL_S FROM T_RSDE_A A,"
    "L_PARAM_AS B,L_LIB_SPE C WHERE (A.CODE_PARAM = B.CODE) AND (A.SIGNIFICATIVITE_G = C.LIB_ID) AND "
    "(A.S_ID = :S_ID)");

} // namespace

bool overseasPlant(const QString& dep)
{
    return results::isOverseas(dep);
}

Statement rsdeRawMeasures(const QString& step, const QString& dep, const Period& period)
{
    // UNION merges a flow row that the campaign part already returned. ORDER BY sorts the whole
    // union on the output column DATE_MESURE. The flows are kept only on dates returned by the
    // substanceDays subquery, and that subquery uses the same period.
    return {campaign(dep) + QStringLiteral(" AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN) UNION ") + flows()
                + QStringLiteral(" AND (A.DATE_MESURE IN (") + substanceDays(dep)
                + QStringLiteral(")) ORDER BY DATE_MESURE"),
            {{QStringLiteral("S_ID"), step},
             {QStringLiteral("DEBUT"), period.debut},
             {QStringLiteral("FIN"), period.fin},
             {QStringLiteral("DEBUT1"), period.debut},
             {QStringLiteral("FIN1"), period.fin}}};
}

Statement rsdeRawMeasuresDefault(const QString& step, const QString& dep)
{
    // Without dates, the flow half returns every self-monitoring 1552 row of the plant, not only
    // those on substance days.
    return {campaign(dep) + QStringLiteral(" UNION ") + flows() + QStringLiteral(" ORDER BY DATE_MESURE"),
            {{QStringLiteral("S_ID"), step}}};
}

Statement rsdeRequirements(const QString& step, bool national, const Period& period)
{
    // BETWEEN includes both bounds, so measurements dated exactly at the period's start or end are
    // listed.
    return {requirements(national) + QStringLiteral(" AND (DATE_MESURE BETWEEN :DEBUT AND :FIN) ORDER BY A.DATE_MESURE"),
            {{QStringLiteral("S_ID"), step}, {QStringLiteral("DEBUT"), period.debut}, {QStringLiteral("FIN"), period.fin}}};
}

Statement rsdeRequirementsDefault(const QString& step, bool national)
{
    return {requirements(national) + QStringLiteral(" ORDER BY A.DATE_MESURE"), {{QStringLiteral("S_ID"), step}}};
}

Statement rsdeSynthesis(const QString& step, const Period& period)
{
    // Only the years of the two dates are kept. A period from 15/03/2019 to 10/02/2021 binds AN1
    // 2019 and AN2 2021, and so lists all three whole years.
    return {kSynthesis + QStringLiteral(" AND (A.ANNEE BETWEEN :AN1 AND :AN2) ORDER BY A.ANNEE"),
            {{QStringLiteral("S_ID"), step},
             {QStringLiteral("AN1"), period.debut.date().year()},
             {QStringLiteral("AN2"), period.fin.date().year()}}};
}

Statement rsdeSynthesisDefault(const QString& step)
{
    return {kSynthesis + QStringLiteral(" ORDER BY A.ANNEE"), {{QStringLiteral("S_ID"), step}}};
}

} // namespace quendal::consultation
