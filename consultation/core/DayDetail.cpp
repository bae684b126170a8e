/*
 * Builds what the detail window shows for one day of a plant, for one parameter and one finality.
 * readDayDetail runs its reads in a fixed order: the day's result row, the first event of the day,
 * the reference flow and PC95, and the plant's size. It then copies these into DayFacts, split
 * into a national side (the _EU columns and T_OBLIG_E) and a local side (plain columns and
 * T_OBLIG_L). explain turns the facts into four sentences: normal conditions and conformity, for
 * each side. The statements and checks after it serve the same window: comments, measures, and
 * whether an obligation exists.
 */
#include "consultation/core/DayDetail.h"

#include "engine/results/ReferenceInflow.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "toolkit/core/FrenchFormat.h"

#include <algorithm>

namespace quendal::consultation {

namespace {

// The flag value every "yes" column is compared against. Any other value, including an empty one,
// counts as "no".
const QString kOui = QStringLiteral("O");

// "Oui", or "Non" and why the day was outside normal operating conditions.
QString normalConditions(const DayFacts& facts, const SideFacts& side, bool national)
{
    // Only the side's own flag decides "Oui". The exceptional-event flag is shared by both sides
    // and only picks the reason when the flag is not "O".
    if (side.conditionNormale == kOui)
        return QStringLiteral("Oui");
    QString text = QStringLiteral("Non");
    if (facts.evtExcpt == kOui)
        return text + QStringLiteral(", car événement %1").arg(facts.eventName);
    // side.reference stays 0 unless readDayDetail fetched it, which it does only when this branch
    // can be reached.
    const QString da3 = dayNumber(facts.da3);
    const QString reference = dayNumber(side.reference);
    // Size is tested before side, so a plant with plantSize 1500 gets the DREF wording on its
    // national side too. Only plants of 2000 or more tell PC95 from MAX(PC95,DREF).
    if (facts.plantSize < 2000)
        return text + QStringLiteral(", car DA3 (%1) > DREF (%2)").arg(da3, reference);
    if (national)
        return text + QStringLiteral(", car DA3 (%1) > PC95 (%2)").arg(da3, reference);
    return text + QStringLiteral(", car DA3 (%1) > MAX(PC95,DREF) (%2)").arg(da3, reference);
}

// Joins the flagged local excesses with " et ", in the order concentration, yield, load. With only
// supMaxF flagged, the result is "flux (…) > valeur maximale (…)" with no leading " et ". With no
// flag it returns an empty string.
QString localClauses(const SideFacts& side)
{
    QString text;
    bool before = false;
    if (side.supMaxC == kOui) {
        text += QStringLiteral("concentration (%1) > valeur maximale (%2)")
                    .arg(side.concentration, dayNumber(side.obligation.cMaxS));
        before = true;
    }
    if (side.infMinR == kOui) {
        text += (before ? QStringLiteral(" et ") : QString())
                + QStringLiteral("rendement (%1) < valeur minimale (%2)")
                      .arg(side.rendement, dayNumber(side.obligation.rElimMin));
        before = true;
    }
    if (side.supMaxF == kOui)
        text += (before ? QStringLiteral(" et ") : QString())
                + QStringLiteral("flux (%1) > valeur maximale (%2)").arg(side.flux, dayNumber(side.obligation.fMaxS));
    return text;
}

// The conformity in words.
QString conformity(const SideFacts& side, bool national)
{
    // "S" is tested first, so a side without any obligation reads "sans objet" whatever its other
    // flags hold.
    if (side.conform == QLatin1String("S"))
        return national ? QStringLiteral("Sans objet, car aucune obligation nationale définie")
                        : QStringLiteral("Sans objet, car aucune obligation locale définie");
    if (side.conform == kOui)
        return QStringLiteral("Oui");
    // A prohibitive concentration takes precedence over the ordinary limits. Conform "R" reads as
    // prohibitive; any other value here reads as excluded for abnormal conditions (HCNF).
    if (side.supRedh == kOui) {
        const QString limits =
            QStringLiteral("concentration (%1) > valeur rédhibitoire (%2)")
                .arg(side.concentration, dayNumber(side.obligation.cRedhibS));
        return side.conform == QLatin1String("R") ? QStringLiteral("Rédhibitoire, car ") + limits
                                                   : QStringLiteral("Exclu, car HCNF et ") + limits;
    }
    // Any conform value other than "N" (after "S", "O" and the prohibitive case) is worded as an
    // exclusion.
    const QString opening =
        side.conform == QLatin1String("N") ? QStringLiteral("Non, car ") : QStringLiteral("Exclu, car HCNF et ");
    // The national wording always names both the concentration and the yield limits. The local one
    // names only the limits whose flags are set.
    if (national)
        return opening + QStringLiteral("concentration (%1) > valeur maximale (%2) et rendement (%3) < valeur "
                                        "minimale (%4)")
                             .arg(side.concentration, dayNumber(side.obligation.cMaxS), side.rendement,
                                  dayNumber(side.obligation.rElimMin));
    return opening + localClauses(side);
}

// Reads the limits of a side for the year. T_OBLIG_E has no load limit, so 0 is selected under the
// name F_MAX_S, which lets both tables be read with the same column names. Only the first row is
// used. With no row, the obligation is returned as constructed.
SideObligation readObligation(db::Connection& c, bool national, const QString& step, const QString& param, int year)
{
    db::Query q(c, national ? QStringLiteral("SELECT C_MAX_S,R_ELIM_MIN,0 AS F_MAX_S,C_REDHIB_S FROM T_OBLIG_E "
                                             "WHERE (CODE_STEP = :S_ID) AND (CODE_PARAM = :CODE_PARAM) AND "
                                             "(ANNEE_VALIDITE = :ANNEE)")
                            : QStringLiteral("SELECT C_MAX_S,R_ELIM_MIN,F_MAX_S,C_REDHIB_S FROM T_OBLIG_L "
                                             "WHERE (CODE_STEP = :S_ID) AND (CODE_PARAM = :CODE_PARAM) AND "
                                             "(ANNEE_VALIDITE = :ANNEE)"));
    q.bind({{QStringLiteral("S_ID"), step}, {QStringLiteral("CODE_PARAM"), param}, {QStringLiteral("ANNEE"), year}});
    q.open();
    SideObligation o;
    if (!q.isEmpty()) {
        q.first();
        o.cMaxS = q[QStringLiteral("C_MAX_S")].toDouble();
        o.rElimMin = q[QStringLiteral("R_ELIM_MIN")].toDouble();
        o.fMaxS = q[QStringLiteral("F_MAX_S")].toDouble();
        o.cRedhibS = q[QStringLiteral("C_REDHIB_S")].toDouble();
    }
    return o;
}

} // namespace

// Every number in the texts goes through here, with two decimals.
QString dayNumber(double value)
{
    return formatNumber(value, 2);
}

Explanations explain(const DayFacts& facts)
{
    Explanations e;
    // Without a result row, both condition texts carry the "no assessment" message and both
    // conformity texts stay empty.
    if (!facts.resultExists) {
        e.cnfNational = e.cnfLocal = QStringLiteral("Pas de bilan ce jour là");
        e.confNational.clear();
        e.confLocal.clear();
        return e;
    }
    // Only finality "1" gets explanations; any other finality yields four empty texts.
    if (facts.finalite != QLatin1String("1"))
        return Explanations{{}, {}, {}, {}};
    e.cnfNational += normalConditions(facts, facts.national, true);
    e.confNational += conformity(facts.national, true);
    e.cnfLocal += normalConditions(facts, facts.local, false);
    e.confLocal += conformity(facts.local, false);
    return e;
}

QString pc95Hint(double pc95, int years)
{
    // -1 is the default readDayDetail passes to GetValeurPC95, and this is how that case is shown.
    if (pc95 == -1)
        return QStringLiteral("Données insuffisantes sur A2 pour le calcul du PC95");
    // The years count picks singular or plural: 1 gives "année", any other count (0 included)
    // gives "années".
    return years == 1 ? QStringLiteral("Calcul sur %1 année").arg(years)
                      : QStringLiteral("Calcul sur %1 années").arg(years);
}

DayDetail readDayDetail(db::Connection& c, const QString& step, const QString& param, const QString& finalite,
                        const QDate& date)
{
    DayDetail d;
    d.step = step;
    d.param = param;
    d.finalite = finalite;
    d.date = date;
    d.year = date.year();
    // The same date-time is bound in the result query and the event query.
    const QDateTime day = db::naiveDateTime(date);
    {
        // Only the plant's own row is read: type STEP, location '3', for the exact day, parameter
        // and finality.
        db::Query q(c, QStringLiteral(
            "SELECT CONCENTRATION,CONCENTRATION_EU,FLUX_SORTIE,FLUX_SORTIE_EU,RENDEMENT,RENDEMENT_EU,DEBIT_SORTIE,"
            "DEBIT_SORTIE_EU,FLUX_ENTREE,FLUX_ENTREE_EU,CONDITION_NORMALE_EU,CONDITION_NORMALE,EVT_EXCPT,DA3,CONFORM,"
            "CONFORM_EU,SUP_REDH_EU,SUP_REDH,SUP_MAX_C,SUP_MAX_F,INF_MIN_R FROM T_RESULT_J WHERE (CODE_OUVR = :S_ID) "
            "AND (TYPE_OUVRAGE_LOC = '3') AND (TYPE_OUVRAGE = 'STEP') AND (DATE_MESURE = :DATE_MESURE) AND "
            "(CODE_PARAM = :CODE_PARAM) AND (FINALITE = :FINALITE)"));
        q.bind({{QStringLiteral("S_ID"), step},
                {QStringLiteral("DATE_MESURE"), day},
                {QStringLiteral("CODE_PARAM"), param},
                {QStringLiteral("FINALITE"), finalite}});
        q.open();
        if (!q.isEmpty()) {
            q.first();
            DayResult& r = d.result;
            r.exists = true;
            const auto number = [&q](const char* name) { return q[QString::fromLatin1(name)].toDouble(); };
            const auto text = [&q](const char* name) { return q[QString::fromLatin1(name)].toString(); };
            r.concentration = number("CONCENTRATION");
            r.concentrationEu = number("CONCENTRATION_EU");
            r.rendement = number("RENDEMENT");
            r.rendementEu = number("RENDEMENT_EU");
            r.fluxSortie = number("FLUX_SORTIE");
            r.fluxSortieEu = number("FLUX_SORTIE_EU");
            r.debitSortie = number("DEBIT_SORTIE");
            r.debitSortieEu = number("DEBIT_SORTIE_EU");
            r.fluxEntree = number("FLUX_ENTREE");
            r.fluxEntreeEu = number("FLUX_ENTREE_EU");
            r.da3 = number("DA3");
            r.conditionNormale = text("CONDITION_NORMALE");
            r.conditionNormaleEu = text("CONDITION_NORMALE_EU");
            r.evtExcpt = text("EVT_EXCPT");
            r.conform = text("CONFORM");
            r.conformEu = text("CONFORM_EU");
            r.supRedh = text("SUP_REDH");
            r.supRedhEu = text("SUP_REDH_EU");
            r.supMaxC = text("SUP_MAX_C");
            r.supMaxF = text("SUP_MAX_F");
            r.infMinR = text("INF_MIN_R");
        }
    }
    {
        // Sorted by event type, and only the first row is kept. A day with several events shows
        // the one with the lowest type.
        db::Query q(c, QStringLiteral(
            "SELECT A.DATE_EV,B.NOM_EV,A.COM_EV FROM T_EVENEMENT A,L_TYPE_EVT B WHERE (A.TYPE_EV = B.TYPE_EV) AND "
            "(A.CODE_OUVR = :S_ID) AND (A.TYPE_OUVRAGE = 'STEP') AND (A.TYPE_OUVRAGE_LOC = '3') AND "
            "(A.DATE_EV = :DATE_EV) AND (A.FINALITE = :FINALITE) ORDER BY A.TYPE_EV"));
        q.bind({{QStringLiteral("S_ID"), step}, {QStringLiteral("DATE_EV"), day}, {QStringLiteral("FINALITE"), finalite}});
        q.open();
        if (!q.isEmpty()) {
            q.first();
            // The event name read here is copied into the facts below, so this query has to run
            // before they are filled.
            d.hasEvent = true;
            d.eventDate = q[QStringLiteral("DATE_EV")].toDate();
            d.eventName = q[QStringLiteral("NOM_EV")].toString();
            d.eventComment = q[QStringLiteral("COM_EV")].toString();
        }
    }
    // Read for every day, whatever its result. The national and local references further down are
    // read only when needed.
    d.debitReference = results::GetValeurReference(c, step, d.year, QStringLiteral("D"));
    d.pc95 = results::GetValeurPC95(c, step, d.year, d.pc95Years, -1);
    {
        db::Query q(c, QStringLiteral("SELECT A_POL_P,S_CAP_EH FROM T_HIST_STEP WHERE (S_ID = :S_ID) AND "
                                      "(ANNEE_VALIDITE = :ANNEE)"));
        q.bind({{QStringLiteral("S_ID"), step}, {QStringLiteral("ANNEE"), d.year}});
        q.open();
        if (!q.isEmpty()) {
            q.first();
            // The plant's size is the larger of the two columns. It stays unchanged when the plant
            // has no T_HIST_STEP row for the year.
            d.facts.plantSize =
                std::max(q[QStringLiteral("A_POL_P")].toDouble(), q[QStringLiteral("S_CAP_EH")].toDouble());
        }
    }

    DayFacts& f = d.facts;
    const DayResult& r = d.result;
    f.resultExists = r.exists;
    f.finalite = finalite;
    f.evtExcpt = r.evtExcpt;
    f.eventName = d.eventName;
    f.da3 = r.da3;
    // The sides are filled only where explain uses them: an existing result at finality "1".
    if (r.exists && finalite == QLatin1String("1")) {
        // The national side has no per-limit flags, so its three flag fields are empty. This is
        // enough because conformity never calls localClauses for it. Its reference starts at 0.
        f.national = {r.conditionNormaleEu, r.conformEu, r.supRedhEu, {}, {}, {},
                      dayNumber(r.concentrationEu), dayNumber(r.rendementEu), dayNumber(r.fluxSortieEu),
                      0, readObligation(c, true, step, param, d.year)};
        f.local = {r.conditionNormale, r.conform, r.supRedh, r.supMaxC, r.infMinR, r.supMaxF,
                   dayNumber(r.concentration), dayNumber(r.rendement), dayNumber(r.fluxSortie),
                   0, readObligation(c, false, step, param, d.year)};
        // A reference is read only when the day is not normal and has no exceptional event. Only
        // then does normalConditions print it: 'E' for the national side, 'L' for the local one.
        if (r.conditionNormaleEu != kOui && r.evtExcpt != kOui)
            f.national.reference = results::GetValeurReference(c, step, d.year, QStringLiteral("E"));
        if (r.conditionNormale != kOui && r.evtExcpt != kOui)
            f.local.reference = results::GetValeurReference(c, step, d.year, QStringLiteral("L"));
    }
    // Runs last because it reads only d.facts, which must be complete by then.
    d.explanations = explain(f);
    return d;
}

Statement dayComments(const QString& step, const QString& finalite, const QDate& date)
{
    // BETWEEN includes both ends, so a comment whose period starts or ends on the day is listed.
    return {QStringLiteral("SELECT * FROM T_COMMENTAIRE WHERE (CODE_OUVRAGE = :S_ID) AND (TYPE_OUVRAGE = 'STEP') AND "
                           "(TYPE_OUVRAGE_LOC = '3') AND (:DATE_COM BETWEEN DATE_DEBUT AND DATE_FIN) AND "
                           "(FINALITE = :FINALITE) ORDER BY DATE_DEBUT,DATE_FIN"),
            {{QStringLiteral("S_ID"), step},
             {QStringLiteral("DATE_COM"), db::naiveDateTime(date)},
             {QStringLiteral("FINALITE"), finalite}}};
}

Statement dayMeasures(const QString& step, const QString& param, const QString& finalite, const QDate& date)
{
    // Measures of the plant's points, leaving out location categories 'P'. It returns the chosen
    // parameter along with 1552 and 1553. Rows of 1552 are kept at finality '1' whatever finality
    // is asked; the other rows must match the chosen finality.
    return {QStringLiteral(
                "SELECT A.CODE_PTM,A.DATE_MESURE,B.PMO_CODE,B.PMO_LIBELLE,A.CODE_PARAM,F.LIB_LONG,A.VALEUR,"
                "D.LIBELLE AS LIB_UNITE,A.FINALITE,G.LIBELLE AS LIB_FINALITE,H.SIGNE,A.QUALIF FROM T_MESURES_STEP A,"
                "T_PT_MESURE B,L_UNITES D,L_TYPE_LOCPT E,L_PARAM_AS F,L_FINALITE G,L_REMARQUE H WHERE "
                "(A.CODE_PTM = B.CODE_PTM) AND (A.CODE_U = D.CODE_UNITE) AND (B.PMO_LOC_GLOBALE = E.CODE) AND "
                "(A.CODE_PARAM = F.CODE) AND (A.FINALITE = G.CODE_FINALITE) AND (A.CODE_REM = H.CODE_REMARQUE) AND "
                "(E.CATEGORIE <> 'P') AND (B.CODE_OUVRAGE = :S_ID) AND (B.TYPE_OUVRAGE = 'STEP') AND "
                "(B.TYPE_OUVRAGE_LOC = '3') AND ((A.CODE_PARAM = :CODE_PARAM) OR (A.CODE_PARAM = '1552') OR "
                "(A.CODE_PARAM = '1553')) AND (((A.CODE_PARAM = '1552') AND (A.FINALITE = '1')) OR "
                "(A.FINALITE = :FINALITE)) AND (A.DATE_MESURE = :DATE_MESURE) "
                "ORDER BY A.DATE_MESURE,A.CODE_PARAM,A.FINALITE,B.PMO_CODE"),
            {{QStringLiteral("S_ID"), step},
             {QStringLiteral("CODE_PARAM"), param},
             {QStringLiteral("FINALITE"), finalite},
             {QStringLiteral("DATE_MESURE"), db::naiveDateTime(date)}}};
}

bool hasObligation(db::Connection& c, bool national, const QString& step, const QString& param, int year)
{
    // Table names cannot be bound, so the table is put into the SQL text with arg. Only these two
    // literal names can reach it.
    const QString table = national ? QStringLiteral("T_OBLIG_E") : QStringLiteral("T_OBLIG_L");
    return db::toInteger(c.scalar(QStringLiteral("SELECT COUNT(*) AS NB FROM %1 WHERE (CODE_STEP = :S_ID) AND "
                                                 "(CODE_PARAM = :CODE_PARAM) AND (ANNEE_VALIDITE = :ANNEE)")
                                      .arg(table),
                                  {{QStringLiteral("S_ID"), step},
                                   {QStringLiteral("CODE_PARAM"), param},
                                   {QStringLiteral("ANNEE"), year}}))
           > 0;
}

QString noObligationMessage(db::Connection& c, bool national, const QString& param, int year)
{
    // The parameter's long name goes into the message alongside its code.
    const QString name = db::toText(
        c.scalar(QStringLiteral("SELECT LIB_LONG FROM L_PARAM_AS WHERE (CODE = :CODE)"), {{QStringLiteral("CODE"), param}}));
    // The year is added in its own arg call because it is an int, while the three-argument call
    // takes strings.
    return QStringLiteral("Il n'y a pas d'obligation %1 pour le paramètre %2 - %3 pour l'année %4.")
        .arg(national ? QStringLiteral("nationale") : QStringLiteral("locale"), param, name)
        .arg(year);
}

} // namespace quendal::consultation
