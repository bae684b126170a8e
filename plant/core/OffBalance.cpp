/*
 * Counts one plant's overflow days in a year at A2 and A5 against the local and national flags,
 * and turns some of those counts into the tab's sentences. readOffBalance builds one SELECT over
 * T_DEVERS_J with twenty-two FILTERed COUNT columns, named by alias from the kLocal and kNational
 * tables, and reads them back into four grids and two counts. It then queries T_RESULT_J for
 * balance days and T_MESURES_STEP for days above the reference. offBalanceSentences only formats
 * five counts of the view.
 */
#include "plant/core/OffBalance.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"

#include <QDate>

namespace quendal::plant {

namespace {

// One analysed parameter: its code, the label shown in the grids, and the suffix that names its
// flag columns in T_DEVERS_J and its aliases.
struct Parameter {
    const char* code;
    const char* label;
    const char* suffix; // of the flag columns
};

// In the grids' order (by label).
const Parameter kLocal[] = {
    {"1314", "D.C.O.", "DCO"},
    {"1313", "DBO5 à 20°C", "DBO5"},
    {"1305", "Matières en suspension", "MES"},
};
// The national counts cover only COD and BOD5, hence two entries and four rows per national grid.
const Parameter kNational[] = {
    {"1314", "D.C.O.", "DCO"},
    {"1313", "DBO5 à 20°C", "DBO5"},
};

// These are the TYPE_RESULT values of the grid rows.
const QString kNc = QStringLiteral("Nombre de NC");
const QString kRedh = QStringLiteral("Nombre de REDH");

// Builds a result column name from the overflow point, the count kind and the suffix: ("A2",
// "LNC", DCO) gives "A2_LNC_DCO". The same call writes the alias into the SELECT and reads it
// back, which keeps both sides matched.
QString alias(const char* dev, const char* kind, const Parameter& p)
{
    return QStringLiteral("%1_%2_%3").arg(QLatin1String(dev), QLatin1String(kind), QLatin1String(p.suffix));
}

} // namespace

OffBalanceView readOffBalance(db::Connection& c, const QString& step, int year, double reference)
{
    // FIN is 1 January of the next year and is used with "<", so every moment of 31 December
    // counts and no day of the next year does.
    const db::Params key{{QStringLiteral("S_ID"), step},
                         {QStringLiteral("DEBUT"), db::naiveDateTime(QDate(year, 1, 1))},
                         {QStringLiteral("FIN"), db::naiveDateTime(QDate(year + 1, 1, 1))}};
    const char* devs[] = {"A2", "A5"};

    // Every count of T_DEVERS_J in one reading of the plant's year. The
    // column names come from the lists above.
    QStringList counts;
    for (const char* dev : devs) {
        // Compares two columns of the row itself, the day's stored reference, not the `reference`
        // argument, which only the later queries use.
        const QString within = QStringLiteral("(TYPE_DEV = '%1') AND (DEBIT_A3 <= DEBIT_REFERENCE)").arg(QLatin1String(dev));
        for (const Parameter& p : kLocal) {
            const QString s = QLatin1String(p.suffix);
            // The local NC test depends on ETOU: with 'Et', one flag at 'N' (maximum concentration
            // or minimum yield) is enough; with 'Ou', both must be 'N'. COUNT of SUP_MAX_C skips
            // rows where that column is null even when the filter holds.
            counts << QStringLiteral("COUNT(SUP_MAX_C_%1) FILTER (WHERE %2 AND (SUP_REDH_%1 <> 'N') AND "
                                     "(((ETOU_%1 = 'Et') AND ((SUP_MAX_C_%1 = 'N') OR (INF_MIN_R_%1 = 'N'))) OR "
                                     "((ETOU_%1 = 'Ou') AND (SUP_MAX_C_%1 = 'N') AND (INF_MIN_R_%1 = 'N')))) AS %3")
                          .arg(s, within, alias(dev, "LNC", p))
                   << QStringLiteral("COUNT(SUP_REDH_%1) FILTER (WHERE %2 AND (SUP_REDH_%1 = 'N')) AS %3")
                          .arg(s, within, alias(dev, "LRH", p));
        }
        // The national test has no ETOU: a day is NC only when both the concentration flag and the
        // yield flag are 'N'.
        for (const Parameter& p : kNational) {
            const QString s = QLatin1String(p.suffix);
            counts << QStringLiteral("COUNT(SUP_MAX_C_EU_%1) FILTER (WHERE %2 AND (SUP_MAX_C_EU_%1 = 'N') "
                                     "AND (INF_MIN_R_EU_%1 = 'N')) AS %3")
                          .arg(s, within, alias(dev, "NNC", p))
                   << QStringLiteral("COUNT(SUP_REDH_EU_%1) FILTER (WHERE %2 AND (SUP_REDH_EU_%1 = 'N')) AS %3")
                          .arg(s, within, alias(dev, "NRH", p));
        }
    }
    // These count days with a nonzero overflow volume whatever the flags, and the A5 count
    // compares DEBIT_A4, unlike the grids.
    counts << QStringLiteral("COUNT(*) FILTER (WHERE (TYPE_DEV = 'A2') AND (DEBIT_A3 <= DEBIT_REFERENCE) "
                             "AND (VOLUME <> 0)) AS DEV_A2")
           << QStringLiteral("COUNT(*) FILTER (WHERE (TYPE_DEV = 'A5') AND (DEBIT_A4 <= DEBIT_REFERENCE) "
                             "AND (VOLUME <> 0)) AS DEV_A5");

    OffBalanceView v;
    {
        // An aggregate with no GROUP BY returns exactly one row, so first() always lands on it,
        // even when every count is zero.
        db::Query q(c, QStringLiteral("SELECT ") + counts.join(QLatin1Char(','))
                           + QStringLiteral(" FROM T_DEVERS_J WHERE (CODE_OUVR = :S_ID) AND (TYPE_OUVRAGE = 'STEP') "
                                            "AND (TYPE_OUVRAGE_LOC = '3') AND (DATE_MESURE >= :DEBUT) "
                                            "AND (DATE_MESURE < :FIN)"));
        q.bind(key);
        q.open();
        q.first();
        // Pushes the NC row, then the REDH row, for each parameter, so a local grid holds 3×2 = 6
        // rows and a national one 2×2 = 4. n must match the size of the array passed.
        const auto grid = [&q](const char* dev, const char* nc, const char* rh, const Parameter* params, int n) {
            std::vector<OffBalanceCount> rows;
            for (int i = 0; i < n; ++i) {
                const Parameter& p = params[i];
                rows.push_back({QLatin1String(p.code), QString::fromUtf8(p.label), kNc, q[alias(dev, nc, p)].toInt()});
                rows.push_back({QLatin1String(p.code), QString::fromUtf8(p.label), kRedh, q[alias(dev, rh, p)].toInt()});
            }
            return rows;
        };
        v.a2Local = grid("A2", "LNC", "LRH", kLocal, 3);
        v.a2National = grid("A2", "NNC", "NRH", kNational, 2);
        v.a5Local = grid("A5", "LNC", "LRH", kLocal, 3);
        v.a5National = grid("A5", "NNC", "NRH", kNational, 2);
        v.devA2 = q[QStringLiteral("DEV_A2")].toInt();
        v.devA5 = q[QStringLiteral("DEV_A5")].toInt();
    }

    // A copy of the key with the reference added: the first query binds no :DEBIT_REFERENCE, but
    // the next two need it.
    db::Params withReference = key;
    withReference.insert(QStringLiteral("DEBIT_REFERENCE"), reference);
    // The balance days (any parameter's row of the day counts once).
    {
        // DA2 <> 0 and DA5 <> 0 select the days with an overflow, while DA3 and DA4 are compared
        // with the bound reference rather than a stored one.
        db::Query q(c, QStringLiteral("SELECT COUNT(DISTINCT DATE_MESURE) FILTER (WHERE (DA3 <= :DEBIT_REFERENCE) "
                                      "AND (DA2 <> 0)) AS NB_A2,COUNT(DISTINCT DATE_MESURE) FILTER "
                                      "(WHERE (DA4 <= :DEBIT_REFERENCE) AND (DA5 <> 0)) AS NB_A5 FROM T_RESULT_J "
                                      "WHERE (CODE_OUVR = :S_ID) AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3') "
                                      "AND (DATE_MESURE >= :DEBUT) AND (DATE_MESURE < :FIN)"));
        q.bind(withReference);
        q.open();
        q.first();
        v.devA2Bil = q[QStringLiteral("NB_A2")].toInt();
        v.devA5Bil = q[QStringLiteral("NB_A5")].toInt();
    }
    // The days the A3 inflow exceeded the reference while the head bypass
    // flowed.
    {
        // The outer query keeps A3 daily values above the reference. The subquery keeps the dates
        // with a nonzero A2 value of the same parameter, finality and F_ANALYSEE, so a day counts
        // only when both hold. DISTINCT counts a day once even with several A3 rows.
        db::Query q(c, QStringLiteral(
                           "SELECT COUNT(DISTINCT A.DATE_MESURE) AS NB FROM T_MESURES_STEP A,T_PT_MESURE B "
                           "WHERE (A.CODE_PTM = B.CODE_PTM) AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') "
                           "AND (B.CODE_OUVRAGE = :S_ID) AND (B.PMO_LOC_GLOBALE = 'A3') AND (A.FINALITE = '1') "
                           "AND (A.CODE_PARAM = '1552') AND (A.F_ANALYSEE = '23') AND (A.VALEUR > :DEBIT_REFERENCE) "
                           "AND (A.DATE_MESURE >= :DEBUT) AND (A.DATE_MESURE < :FIN) AND (A.DATE_MESURE IN "
                           "(SELECT C.DATE_MESURE FROM T_MESURES_STEP C,T_PT_MESURE D WHERE (C.CODE_PTM = D.CODE_PTM) "
                           "AND (D.TYPE_OUVRAGE = 'STEP') AND (D.TYPE_OUVRAGE_LOC = '3') AND (D.CODE_OUVRAGE = :S_ID) "
                           "AND (D.PMO_LOC_GLOBALE = 'A2') AND (C.FINALITE = '1') AND (C.CODE_PARAM = '1552') "
                           "AND (C.F_ANALYSEE = '23') AND (C.DATE_MESURE >= :DEBUT) AND (C.DATE_MESURE < :FIN) "
                           "AND (C.VALEUR <> 0.0)))"));
        q.bind(withReference);
        q.open();
        q.first();
        v.devA2Pc95 = q[QStringLiteral("NB")].toInt();
    }
    return v;
}

// The order is fixed and matches the labels listed in the header. The view's grids are not used
// here.
QStringList offBalanceSentences(const OffBalanceView& v)
{
    return {
        QStringLiteral("Nombre de déversements sur le point A2 lorsque le débit entrant en A3 est inférieur ou égal au "
                       "PC95 hors jours de bilans : %1.")
            .arg(v.devA2),
        QStringLiteral("Nombre de déversements sur le point A2 lorsque le débit entrant en A3 est inférieur ou égal au "
                       "PC95 les jours de bilans : %1.")
            .arg(v.devA2Bil),
        QStringLiteral("Nombre de déversements sur le point A2 en hors conditions normales de fonctionnement (lorsque "
                       "A3 > PC95) : %1.")
            .arg(v.devA2Pc95),
        QStringLiteral("Nombre de déversements sur le point A5 lorsque le débit entrant en A4 est inférieur ou égal au "
                       "PC95 hors jours de bilans : %1.")
            .arg(v.devA5),
        QStringLiteral("Nombre de déversements sur le point A5 lorsque le débit entrant en A4 est inférieur ou égal au "
                       "PC95 les jours de bilans : %1.")
            .arg(v.devA5Bil),
    };
}

} // namespace quendal::plant
