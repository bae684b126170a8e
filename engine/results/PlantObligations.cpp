/*
 * Loads one plant's local obligations for a span of years into two in-memory maps, then answers
 * lookups from them. read empties both maps and runs two queries with the same plant and year
 * bounds. The first fills m_local with T_OBLIG_L rows keyed by parameter and year, each holding a
 * general case and two exception cases. The second fills m_months with the T_OBLIG_L_CP month
 * ranges keyed by year. local and months only see what the last read loaded, so read must be
 * called first.
 */
#include "engine/results/PlantObligations.h"

#include "platform/db/Query.h"

namespace quendal::results {

namespace {

// The separator keeps the parameter and the year apart, so "13" with 12020 and "131" with 2020
// give "13\n12020" and "131\n2020", not the same key.
QString key(const QString& param, int year)
{
    return param + QLatin1Char('\n') + QString::number(year);
}

// The six columns of one case are found by appending the suffix to each base name. An empty suffix
// gives the general columns, and "_EX1" or "_EX2" gives an exception case. The flag column puts
// "_F" after the suffix, so for example it reads ETOU_EX1_F, as the SELECT names it.
LocalObligation::Case readCase(const db::Query& q, const QString& suffix)
{
    LocalObligation::Case c;
    c.rElimMin = q[QStringLiteral("R_ELIM_MIN") + suffix].toDouble();
    c.cMaxS = q[QStringLiteral("C_MAX_S") + suffix].toDouble();
    c.fMaxS = q[QStringLiteral("F_MAX_S") + suffix].toDouble();
    c.cRedhibS = q[QStringLiteral("C_REDHIB_S") + suffix].toDouble();
    c.etou = q[QStringLiteral("ETOU") + suffix].toString();
    c.etouF = q[QStringLiteral("ETOU") + suffix + QStringLiteral("_F")].toString();
    return c;
}

} // namespace

void PlantObligations::read(db::Connection& connection, const QString& plant, int firstYear, int lastYear)
{
    // Both maps are emptied first, so reading another plant or span keeps nothing from the
    // previous read.
    m_local.clear();
    m_months.clear();
    const db::Params params{{QStringLiteral("S_ID"), plant},
                            {QStringLiteral("A1"), firstYear},
                            {QStringLiteral("A2"), lastYear}};
    {
        db::Query q(connection, QStringLiteral(
            "SELECT CODE_PARAM,ANNEE_VALIDITE,TYPE_ALGO,CAS_PARTICULIER1,CAS_PARTICULIER2,"
            "R_ELIM_MIN,C_MAX_S,F_MAX_S,C_REDHIB_S,ETOU,ETOU_F,"
            "R_ELIM_MIN_EX1,C_MAX_S_EX1,F_MAX_S_EX1,C_REDHIB_S_EX1,ETOU_EX1,ETOU_EX1_F,"
            "R_ELIM_MIN_EX2,C_MAX_S_EX2,F_MAX_S_EX2,C_REDHIB_S_EX2,ETOU_EX2,ETOU_EX2_F "
            "FROM T_OBLIG_L WHERE (CODE_STEP = :S_ID) AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2)"));
        q.bind(params);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            LocalObligation o;
            o.typeAlgo = q["TYPE_ALGO"].toString();
            o.casParticulier1 = q["CAS_PARTICULIER1"].toString();
            o.casParticulier2 = q["CAS_PARTICULIER2"].toString();
            o.general = readCase(q, {});
            o.ex1 = readCase(q, QStringLiteral("_EX1"));
            o.ex2 = readCase(q, QStringLiteral("_EX2"));
            // QHash::insert replaces an existing key, so when a parameter has two rows for the
            // same year, the last one read is kept.
            m_local.insert(key(q["CODE_PARAM"].toString(), q["ANNEE_VALIDITE"].toInt()), o);
        }
    }
    {
        db::Query q(connection, QStringLiteral(
            "SELECT ANNEE_VALIDITE,MOIS_DEBUT_EX1,MOIS_FIN_EX1,MOIS_DEBUT_EX2,MOIS_FIN_EX2 FROM T_OBLIG_L_CP "
            "WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2)"));
        q.bind(params);
        q.open();
        // When a year has several rows, the last one read is the one kept.
        for (q.first(); !q.eof(); q.next())
            m_months[q["ANNEE_VALIDITE"].toInt()] =
                SpecialMonths{q["MOIS_DEBUT_EX1"].toInt(), q["MOIS_FIN_EX1"].toInt(), q["MOIS_DEBUT_EX2"].toInt(),
                              q["MOIS_FIN_EX2"].toInt()};
    }
}

std::optional<LocalObligation> PlantObligations::local(const QString& param, int year) const
{
    const auto it = m_local.constFind(key(param, year));
    if (it == m_local.constEnd())
        return std::nullopt;
    return *it;
}

SpecialMonths PlantObligations::months(int year) const
{
    const auto it = m_months.find(year);
    // A year with no T_OBLIG_L_CP row gets a value-initialised SpecialMonths instead of an error.
    return it == m_months.end() ? SpecialMonths{} : it->second;
}

} // namespace quendal::results
