/*
 * Builds the texts of the national and local conformity explanation windows. The read functions
 * take one T_RESULT_A row and one obligation row for a plant, parameter and year, with a single
 * binding shared by both queries. They fill plain structs that keep their zero defaults when a row
 * is missing, then pass them to the pure builders. Each builder starts from the same
 * caption/type/verdict skeleton and appends to the verdict according to the result code. "O" means
 * yes and "S" gives the without-object text. Any other code, including an empty one, gives a "Non,
 * car" formula with the figures and a legend.
 */
#include "plant/core/ConformityExplanations.h"

#include "platform/db/Query.h"
#include "toolkit/core/FrenchFormat.h"

namespace quendal::plant {

namespace {

// Every figure in the verdicts goes through formatNumber with two decimals.
QString n2(double v)
{
    return formatNumber(v, 2);
}

const QString kTypeMean = QStringLiteral("Moyenne annuelle");
const QString kTypeSamples = QStringLiteral("Echantillonnage de toutes les mesures");
const QString kWithoutObject = QStringLiteral("Sans objet, car aucune obligation n'est défini");

QStringList samplesLegend()
{
    return {QStringLiteral("NB_MES_RH : Nombre de mesures en conditions normales et dépassement rédhibitoire"),
            QStringLiteral("NB_MES_D : Nombre de mesures en conditions normales et dépassement"),
            QStringLiteral("NB_TOL : Nombre de tolérances de dépassement")};
}

// Prints the sample test with its three counts but does not evaluate it. With rh 0, d 3 and tol 2,
// the text shows both conditions, and the reader sees that 3 > 2 is the one that holds.
QString samplesVerdict(double rh, double d, double tol)
{
    return QStringLiteral("Non, car (NB_MES_RH (%1) > 0) OU (NB_MES_D (%2) > NB_TOL (%3)) ").arg(n2(rh), n2(d), n2(tol));
}

// The verdict is left as a bare prefix that each builder completes with +=.
Explanation start(const QString& caption, const QString& type)
{
    Explanation e;
    e.caption = caption;
    e.type = QStringLiteral("Type : ") + type;
    e.verdict = QStringLiteral("Conformité : ");
    return e;
}

} // namespace

Explanation nationalExplanation(const QString& param, const NationalResult& r, const NationalObligation& o)
{
    // The parameter is compared as a code string, so any other value, including an empty one, is
    // judged on samples.
    const bool yearlyMean = param == QLatin1String("1350") || param == QLatin1String("1551");
    Explanation e = start(QStringLiteral("Détails conformité - Nationale"), yearlyMean ? kTypeMean : kTypeSamples);
    // Result codes are tested before the type, so O and S read the same for every parameter. The
    // legend stays empty unless the verdict is a non-conformity.
    if (r.CONF_EU == QLatin1String("O")) {
        e.verdict += QStringLiteral("Oui");
    } else if (r.CONF_EU == QLatin1String("S")) {
        e.verdict += kWithoutObject;
    } else if (yearlyMean) {
        e.verdict += QStringLiteral("Non, car ((MOY_C_CN (%1) > C_MAX_S (%2)) ET (MOY_R_CN (%3) < R_ELIM_MIN (%4)))")
                         .arg(n2(r.MOY_C_CN), n2(o.C_MAX_S), n2(r.MOY_R_CN), n2(o.R_ELIM_MIN));
        e.legend = {QStringLiteral("MOY_C_CN : Moyenne des concentrations en condition normale d'exploitation"),
                    QStringLiteral("MOY_R_CN : Moyenne des rendements en condition normale d'exploitation"),
                    QStringLiteral("C_MAX_S : Concentration maximale à respecter"),
                    QStringLiteral("R_ELIM_MIN : Rendement minimal à respecter")};
    } else {
        // The national sample formula uses the *_EU counts of the result.
        e.verdict += samplesVerdict(r.NB_MES_RH_EU, r.NB_MES_D_EU, r.NB_TOL_EU);
        e.legend = samplesLegend();
    }
    return e;
}

Explanation localExplanation(const LocalResult& r, const LocalObligation& o)
{
    // The type comes from the obligation, not the result. A missing obligation leaves TYPE_ALGO
    // empty, so the parameter is judged on samples.
    const bool yearlyMean = o.TYPE_ALGO == QLatin1String("M");
    Explanation e = start(QStringLiteral("Détails conformité - Locale"), yearlyMean ? kTypeMean : kTypeSamples);
    if (r.CONF == QLatin1String("O")) {
        e.verdict += QStringLiteral("Oui");
    } else if (r.CONF == QLatin1String("S")) {
        e.verdict += kWithoutObject;
    } else if (!yearlyMean) {
        e.verdict += samplesVerdict(r.NB_MES_RH, r.NB_MES_D, r.NB_TOL);
        e.legend = samplesLegend();
    } else {
        // The reasons that hold, joined by " et ". The means are those of
        // the general case (MOY_*_CG), named as in normal operation.
        QStringList reasons;
        // Each threshold is tested on its own. With MOY_C_CG 30 against C_MAX_S 25, MOY_R_CG 80
        // against R_ELIM_MIN 70, and MOY_F_CG 5 against F_MAX_S 10, only the concentration test
        // holds and the verdict lists that single reason. With a missing obligation every
        // threshold is 0, so any positive concentration or flux is listed.
        if (r.MOY_C_CG > o.C_MAX_S)
            reasons << QStringLiteral("MOY_C_CN (%1) > C_MAX_S (%2)").arg(n2(r.MOY_C_CG), n2(o.C_MAX_S));
        if (r.MOY_R_CG < o.R_ELIM_MIN)
            reasons << QStringLiteral("MOY_R_CN (%1) < R_ELIM_MIN (%2)").arg(n2(r.MOY_R_CG), n2(o.R_ELIM_MIN));
        if (r.MOY_F_CG > o.F_MAX_S)
            reasons << QStringLiteral("MOY_F_CN (%1) > F_MAX_S (%2)").arg(n2(r.MOY_F_CG), n2(o.F_MAX_S));
        e.verdict += QStringLiteral("Non, car ") + reasons.join(QStringLiteral(" et "));
        e.legend = {QStringLiteral("MOY_C_CN : Moyenne des concentrations en condition normale d'exploitation"),
                    QStringLiteral("MOY_R_CN : Moyenne des rendements en condition normale d'exploitation"),
                    QStringLiteral("MOY_F_CN : Moyenne des flux en condition normale d'exploitation"),
                    QStringLiteral("C_MAX_S : Concentration maximale à respecter"),
                    QStringLiteral("R_ELIM_MIN : Rendement minimal à respecter"),
                    QStringLiteral("F_MAX_S : Flux maximal à respecter")};
    }
    return e;
}

Explanation readNationalExplanation(db::Connection& c, const QString& step, const QString& param, int year)
{
    // One parameter set serves both queries, since each binds S_ID, ANNEE and PARAM.
    const db::Params key{{QStringLiteral("S_ID"), step}, {QStringLiteral("ANNEE"), year},
                         {QStringLiteral("PARAM"), param}};
    NationalResult r;
    {
        // Only parameters on the national list are read. ORDER BY FINALITE1 followed by first()
        // picks the lowest finality when a year has several rows for the parameter.
        db::Query q(c, QStringLiteral("SELECT A.CONF_EU,A.NB_MES_RH_EU,A.NB_MES_D_EU,A.NB_TOL_EU,A.MOY_C_CN,A.MOY_R_CN "
                                      "FROM T_RESULT_A A INNER JOIN L_PARAM_AS B ON (A.CODE_PARAM = B.CODE) "
                                      "WHERE (B.LISTE_EU = 'O') AND (A.CODE_OUVR = :S_ID) AND (A.ANNEE = :ANNEE) "
                                      "AND (A.CODE_PARAM = :PARAM) ORDER BY A.FINALITE1"));
        q.bind(key);
        q.open();
        // Without a row, CONF_EU stays empty, so the builder falls into the "Non" branch with zero
        // figures.
        if (!q.isEmpty()) {
            q.first();
            r.CONF_EU = q[QStringLiteral("CONF_EU")].toString();
            r.NB_MES_RH_EU = q[QStringLiteral("NB_MES_RH_EU")].toDouble();
            r.NB_MES_D_EU = q[QStringLiteral("NB_MES_D_EU")].toDouble();
            r.NB_TOL_EU = q[QStringLiteral("NB_TOL_EU")].toDouble();
            r.MOY_C_CN = q[QStringLiteral("MOY_C_CN")].toDouble();
            r.MOY_R_CN = q[QStringLiteral("MOY_R_CN")].toDouble();
        }
    }
    NationalObligation o;
    {
        // The obligation must be valid for exactly the requested year. A missing row leaves both
        // thresholds at 0.
        db::Query q(c, QStringLiteral("SELECT C_MAX_S,R_ELIM_MIN FROM T_OBLIG_E WHERE (CODE_STEP = :S_ID) "
                                      "AND (CODE_PARAM = :PARAM) AND (ANNEE_VALIDITE = :ANNEE)"));
        q.bind(key);
        q.open();
        if (!q.isEmpty()) {
            q.first();
            o.C_MAX_S = q[QStringLiteral("C_MAX_S")].toDouble();
            o.R_ELIM_MIN = q[QStringLiteral("R_ELIM_MIN")].toDouble();
        }
    }
    return nationalExplanation(param, r, o);
}

Explanation readLocalExplanation(db::Connection& c, const QString& step, const QString& param, int year)
{
    const db::Params key{{QStringLiteral("S_ID"), step}, {QStringLiteral("ANNEE"), year},
                         {QStringLiteral("PARAM"), param}};
    LocalObligation o;
    {
        // Without a row, TYPE_ALGO stays empty and the explanation is sample-based.
        db::Query q(c, QStringLiteral("SELECT C_MAX_S,F_MAX_S,R_ELIM_MIN,TYPE_ALGO FROM T_OBLIG_L "
                                      "WHERE (CODE_STEP = :S_ID) AND (CODE_PARAM = :PARAM) AND (ANNEE_VALIDITE = :ANNEE)"));
        q.bind(key);
        q.open();
        if (!q.isEmpty()) {
            q.first();
            o.C_MAX_S = q[QStringLiteral("C_MAX_S")].toDouble();
            o.F_MAX_S = q[QStringLiteral("F_MAX_S")].toDouble();
            o.R_ELIM_MIN = q[QStringLiteral("R_ELIM_MIN")].toDouble();
            o.TYPE_ALGO = q[QStringLiteral("TYPE_ALGO")].toString();
        }
    }
    LocalResult r;
    {
        // Only rows of finality "O" for parameters on the obligation list count, matching the
        // local grid query in the conformity view.
        db::Query q(c, QStringLiteral("SELECT A.CONF,A.NB_MES_RH,A.NB_MES_D,A.NB_TOL,A.MOY_C_CG,A.MOY_R_CG,A.MOY_F_CG "
                                      "FROM T_RESULT_A A INNER JOIN L_PARAM_AS B ON (A.CODE_PARAM = B.CODE) "
                                      "WHERE (B.LISTE_OBLIG = 'O') AND (A.FINALITE1 = 'O') AND (A.CODE_OUVR = :S_ID) "
                                      "AND (A.ANNEE = :ANNEE) AND (A.CODE_PARAM = :PARAM)"));
        q.bind(key);
        q.open();
        if (!q.isEmpty()) {
            q.first();
            r.CONF = q[QStringLiteral("CONF")].toString();
            r.NB_MES_RH = q[QStringLiteral("NB_MES_RH")].toDouble();
            r.NB_MES_D = q[QStringLiteral("NB_MES_D")].toDouble();
            r.NB_TOL = q[QStringLiteral("NB_TOL")].toDouble();
            r.MOY_C_CG = q[QStringLiteral("MOY_C_CG")].toDouble();
            r.MOY_R_CG = q[QStringLiteral("MOY_R_CG")].toDouble();
            r.MOY_F_CG = q[QStringLiteral("MOY_F_CG")].toDouble();
        }
    }
    // Both structs are complete here, whether or not their rows were found.
    return localExplanation(r, o);
}

} // namespace quendal::plant
