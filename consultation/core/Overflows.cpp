/*
 * Builds the statements for a plant's overflow days at a bypass point, judges each day into
 * per-parameter verdicts and a row colour, and assembles the detail of one day for one parameter.
 * Rows reach the judging code through a RowReader callback, so the same functions serve a grid row
 * and the single row that readOverflowDay fetches. readOverflowDay first reads the day's
 * T_DEVERS_J row. It then reads, for the date's year, the national obligations, the plant's
 * special-case months and the local obligations, and governingCase picks the local case that
 * applies to the date's month.
 */
#include "consultation/core/Overflows.h"

#include "engine/results/StepSupport.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "toolkit/core/FrenchFormat.h"

namespace quendal::consultation {

// These suffixes complete column names such as SUP_REDH_DBO5. The national list lacks MES, so
// suspended solids never affect a national shade.
const std::array<const char*, 5> kOverflowLocalParams = {"DBO5", "DCO", "MES", "NGL", "PT"};
const std::array<const char*, 4> kOverflowNationalParams = {"DBO5", "DCO", "NGL", "PT"};
// Each entry pairs the T_DEVERS_J column suffix with the code used as CODE_PARAM in the obligation
// tables. readOverflowDay's item index picks the entry by position.
const std::array<OverflowParam, 5> kOverflowDetailParams = {
    OverflowParam{"DBO5", "1313"}, OverflowParam{"DCO", "1314"}, OverflowParam{"MES", "1305"},
    OverflowParam{"PT", "1350"}, OverflowParam{"NGL", "1551"}};

namespace {

QString overflowsBase()
{
    // TYPE_OUVRAGE_LOC '3' limits rows to the plant's own locations, and TYPE_DEV names the bypass
    // point.
    return QStringLiteral("SELECT * FROM T_DEVERS_J WHERE (CODE_OUVR = :S_ID) AND (TYPE_OUVRAGE_LOC = '3') AND "
                          "(BILAN_AS = 'N') AND (TYPE_DEV = :TYPE_DEV)");
}

const QString kByDate = QStringLiteral(" ORDER BY DATE_MESURE");

// Both helpers read a field through the callback and convert it with the db library, so the
// judging code never handles QVariant directly.
QString text(const RowReader& row, const QString& field)
{
    return db::toText(row(field));
}

double number(const RowReader& row, const QString& field)
{
    return db::toDouble(row(field));
}

} // namespace

Statement plantOverflows(const QString& step, const QString& typeDev, const Period& period)
{
    return {overflowsBase() + QStringLiteral(" AND (DATE_MESURE BETWEEN :DEBUT AND :FIN)") + kByDate,
            {{QStringLiteral("S_ID"), step},
             {QStringLiteral("TYPE_DEV"), typeDev},
             {QStringLiteral("DEBUT"), period.debut},
             {QStringLiteral("FIN"), period.fin}}};
}

Statement plantOverflowsDefault(const QString& step, const QString& typeDev)
{
    return {overflowsBase() + kByDate, {{QStringLiteral("S_ID"), step}, {QStringLiteral("TYPE_DEV"), typeDev}}};
}

OverflowVerdict overflowVerdict(const RowReader& row, const QString& param, bool national)
{
    // The infix picks the column family. For "DCO", national reads SUP_REDH_EU_DCO,
    // SUP_MAX_C_EU_DCO and INF_MIN_R_EU_DCO. Local reads SUP_REDH_DCO, SUP_MAX_C_DCO and
    // INF_MIN_R_DCO, plus the rule ETOU_DCO.
    const QString infix = national ? QStringLiteral("_EU_") : QStringLiteral("_");
    const QString redh = text(row, QStringLiteral("SUP_REDH") + infix + param);
    const QString conc = text(row, QStringLiteral("SUP_MAX_C") + infix + param);
    const QString rdt = text(row, QStringLiteral("INF_MIN_R") + infix + param);
    const QString no = QStringLiteral("N");
    const QString none = QStringLiteral("S");
    // The redhibitory check comes first, so a day that is redhibitory and also fails its limits is
    // reported as redhibitory.
    if (redh == no)
        return OverflowVerdict::Redhibitoire;
    bool failing;
    if (national) {
        failing = conc == no && rdt == no;
    } else {
        const QString rule = text(row, QStringLiteral("ETOU_") + param);
        // Take conc "N" and rdt "O". Under "Et" the day is non-compliant. Under "Ou" it is not,
        // and it then counts as compliant because its verdicts are not all "S".
        failing = (rule == QLatin1String("Et") && (conc == no || rdt == no))
            || (rule == QLatin1String("Ou") && conc == no && rdt == no);
    }
    if (failing)
        return OverflowVerdict::NonConforme;
    if (redh == none && conc == none && rdt == none)
        return OverflowVerdict::SansObligation;
    return OverflowVerdict::Conforme;
}

OverflowShade overflowShade(const RowReader& row, bool national)
{
    // The flow test comes before any verdict. A day whose A3 flow exceeds the reference flow shows
    // out of conditions whatever its parameters say; an equal flow is still judged.
    if (number(row, QStringLiteral("DEBIT_A3")) > number(row, QStringLiteral("DEBIT_REFERENCE")))
        return OverflowShade::HorsConditions;
    bool redhibitoire = false;
    bool nonConforme = false;
    bool judged = false;
    // Each parameter only raises a flag, and the flags are read by severity. One redhibitory
    // parameter outweighs any number of non-compliant ones. One compliant parameter is enough for
    // Conforme when the rest have no obligation.
    const auto judge = [&](const char* param) {
        switch (overflowVerdict(row, QString::fromLatin1(param), national)) {
        case OverflowVerdict::Redhibitoire: redhibitoire = true; break;
        case OverflowVerdict::NonConforme: nonConforme = true; break;
        case OverflowVerdict::Conforme: judged = true; break;
        case OverflowVerdict::SansObligation: break;
        }
    };
    if (national)
        for (const char* p : kOverflowNationalParams)
            judge(p);
    else
        for (const char* p : kOverflowLocalParams)
            judge(p);
    if (redhibitoire)
        return OverflowShade::Redhibitoire;
    if (nonConforme)
        return OverflowShade::NonConforme;
    return judged ? OverflowShade::Conforme : OverflowShade::SansObligation;
}

OverflowDayValues overflowDayValues(const RowReader& row, const QString& loc, const QString& p)
{
    const auto v = [&](const QString& pattern) { return number(row, pattern.arg(p)); };
    const double own = v(QStringLiteral("FLUX_%1"));
    const double other = v(QStringLiteral("FLUX_Ax_%1"));
    const double volume = number(row, QStringLiteral("VOLUME"));
    const double otherVolume = number(row, QStringLiteral("DEBIT_Ax"));
    // The row's own flux and volume belong to its bypass point, and the Ax columns to the other
    // one. For loc "A5" and suffix "DCO", FLUX_DCO fills A5S while FLUX_Ax_DCO fills A2E, which
    // A2S repeats.
    const bool a2 = loc == QLatin1String("A2");
    OverflowDayValues d;
    d.A2E = a2 ? own : other;
    d.A3E = v(QStringLiteral("FLUX_A3_%1"));
    d.A7E = v(QStringLiteral("FLUX_A7_%1"));
    d.ENTREE = v(QStringLiteral("FLUX_E_%1"));
    d.A2S = d.A2E;
    d.A4S = v(QStringLiteral("FLUX_A4_%1"));
    d.A5S = a2 ? other : own;
    d.SORTIE = v(QStringLiteral("FLUX_S_%1"));
    d.A2DE = a2 ? volume : otherVolume;
    d.A3DE = number(row, QStringLiteral("DEBIT_A3"));
    d.A7DE = number(row, QStringLiteral("DEBIT_A7"));
    d.A2D = d.A2DE;
    d.A4D = number(row, QStringLiteral("DEBIT_A4"));
    d.A5D = a2 ? otherVolume : volume;
    d.DEBIT = v(QStringLiteral("DEBIT_S_%1"));
    // The concentration and efficiency boxes show their operands again, so CFS, CDS, RFS and RFE
    // copy the outflow flux, outflow flow and inflow flux already read.
    d.CFS = d.SORTIE;
    d.CDS = d.DEBIT;
    d.CONCENTRATION = v(QStringLiteral("CONC_%1"));
    d.RFS = d.SORTIE;
    d.RFE = d.ENTREE;
    d.RENDEMENT = v(QStringLiteral("REND_%1"));
    return d;
}

QString detailNumber(double value)
{
    return formatNumber(value, 2);
}

double displayedSum(double a, double b, double c)
{
    // Each value goes to its displayed text and is read back. Three values of 1.004 each show
    // 1.00, so the sum is 3.00, where the raw sum would show 3.01. Text that cannot be read back
    // counts as 0.
    const auto shown = [](double x) { return readDecimal(detailNumber(x)).value_or(0); };
    return shown(a) + shown(b) + shown(c);
}

const LocalObligationCaseRow& governingCase(const LocalObligationRow& row, const SpecialMonths& months, int month)
{
    // Special case 2 is tried before case 1, so in a month both seasons cover, case 2 wins. A case
    // whose flag is off is skipped whatever its months.
    if (row.cas2 && results::monthInSeason(month, months.debut2, months.fin2))
        return row.ex2;
    if (row.cas1 && results::monthInSeason(month, months.debut1, months.fin1))
        return row.ex1;
    return row.general;
}

namespace {

QString positive(double value)
{
    // Zero or negative values become empty text, so the box stays blank instead of showing 0.
    return value > 0 ? detailNumber(value) : QString();
}

} // namespace

OverflowDayDetail readOverflowDay(db::Connection& c, const QString& step, const QString& loc, const QDate& date,
                                  int param)
{
    // at() throws std::out_of_range for an item outside 0 to 4 instead of reading past the table.
    const OverflowParam& p = kOverflowDetailParams.at(size_t(param));
    const QString suffix = QString::fromLatin1(p.suffix);
    const QString code = QString::fromLatin1(p.code);
    const int year = date.year();
    OverflowDayDetail detail;
    {
        db::Query q(c, QStringLiteral("SELECT * FROM T_DEVERS_J WHERE (CODE_OUVR = :S_ID) AND (TYPE_OUVRAGE = 'STEP') "
                                      "AND (TYPE_OUVRAGE_LOC = '3') AND (TYPE_DEV = :TYPE_DEV) AND "
                                      "(DATE_MESURE = :DATE_MESURE)"));
        q.bind({{QStringLiteral("S_ID"), step},
                {QStringLiteral("TYPE_DEV"), loc},
                {QStringLiteral("DATE_MESURE"), db::naiveDateTime(date)}});
        q.open();
        const bool found = !q.isEmpty();
        // The reader returns a null QVariant when no row matched or the row lacks the field. It
        // captures the query by reference, so it is only used inside this block.
        const RowReader row = [&](const QString& field) -> QVariant {
            return found && q.hasField(field) ? q.value(0, field) : QVariant();
        };
        detail.values = overflowDayValues(row, loc, suffix);
    }
    const OverflowDayValues& v = detail.values;
    detail.DEBITE = displayedSum(v.A2DE, v.A3DE, v.A7DE);

    // All three obligation lookups use the date's year, so a day is judged against the obligations
    // valid that year. Each lookup reads a single row.
    const db::Params key{{QStringLiteral("S_ID"), step}, {QStringLiteral("CODE"), code}, {QStringLiteral("AN"), year}};
    OverflowObligations& o = detail.obligations;
    {
        db::Query q(c, QStringLiteral("SELECT R_ELIM_MIN,C_REDHIB_S,C_MAX_S FROM T_OBLIG_E WHERE (CODE_STEP = :S_ID) "
                                      "AND (CODE_PARAM = :CODE) AND (ANNEE_VALIDITE = :AN)"));
        q.bind(key);
        q.open();
        if (!q.isEmpty()) {
            o.ORE = positive(q[QStringLiteral("R_ELIM_MIN")].toDouble());
            o.OHE = positive(q[QStringLiteral("C_REDHIB_S")].toDouble());
            o.OCE = positive(q[QStringLiteral("C_MAX_S")].toDouble());
        }
    }
    // Without a T_OBLIG_L_CP row all four months stay 0.
    SpecialMonths months;
    {
        db::Query q(c, QStringLiteral("SELECT MOIS_DEBUT_EX1,MOIS_FIN_EX1,MOIS_DEBUT_EX2,MOIS_FIN_EX2 FROM T_OBLIG_L_CP "
                                      "WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :AN)"));
        q.bind({{QStringLiteral("S_ID"), step}, {QStringLiteral("AN"), year}});
        q.open();
        if (!q.isEmpty()) {
            months.debut1 = q[QStringLiteral("MOIS_DEBUT_EX1")].toInt();
            months.fin1 = q[QStringLiteral("MOIS_FIN_EX1")].toInt();
            months.debut2 = q[QStringLiteral("MOIS_DEBUT_EX2")].toInt();
            months.fin2 = q[QStringLiteral("MOIS_FIN_EX2")].toInt();
        }
    }
    {
        db::Query q(c, QStringLiteral(
                           "SELECT CAS_PARTICULIER2,R_ELIM_MIN_EX2,C_MAX_S_EX2,C_REDHIB_S_EX2,ETOU_EX2,CAS_PARTICULIER1,"
                           "R_ELIM_MIN_EX1,C_MAX_S_EX1,C_REDHIB_S_EX1,ETOU_EX1,R_ELIM_MIN,C_MAX_S,C_REDHIB_S,ETOU "
                           "FROM T_OBLIG_L WHERE (CODE_STEP = :S_ID) AND (CODE_PARAM = :CODE) AND "
                           "(ANNEE_VALIDITE = :AN)"));
        q.bind(key);
        q.open();
        if (!q.isEmpty()) {
            const auto caseOf = [&](const QString& suffix) {
                LocalObligationCaseRow r;
                r.ETOU = q[QStringLiteral("ETOU") + suffix].toString();
                r.R_ELIM_MIN = q[QStringLiteral("R_ELIM_MIN") + suffix].toDouble();
                r.C_MAX_S = q[QStringLiteral("C_MAX_S") + suffix].toDouble();
                r.C_REDHIB_S = q[QStringLiteral("C_REDHIB_S") + suffix].toDouble();
                return r;
            };
            LocalObligationRow row;
            row.general = caseOf(QString());
            // A special case counts only when its flag is exactly "O".
            row.cas1 = q[QStringLiteral("CAS_PARTICULIER1")].toString() == QLatin1String("O");
            row.ex1 = caseOf(QStringLiteral("_EX1"));
            row.cas2 = q[QStringLiteral("CAS_PARTICULIER2")].toString() == QLatin1String("O");
            row.ex2 = caseOf(QStringLiteral("_EX2"));
            const LocalObligationCaseRow& chosen = governingCase(row, months, date.month());
            o.ETOU = chosen.ETOU;
            o.ORL = positive(chosen.R_ELIM_MIN);
            o.OHL = positive(chosen.C_REDHIB_S);
            o.OCL = positive(chosen.C_MAX_S);
        }
    }
    return detail;
}

} // namespace quendal::consultation
