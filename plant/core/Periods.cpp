/*
 * Holds the period rules of a plant's card: the month names, the checks of its two special cases,
 * how often each case is used, and the date and year pairs of a period choice. checkSpecialCases
 * works on month indexes 0 to 11, matching monthNames, with a negative index meaning no month
 * chosen. Its refusal carries a flag that is false for case 1 and true for case 2. specialCaseUses
 * counts the T_OBLIG_L rows of a plant and year that use a case.
 */
#include "plant/core/Periods.h"

#include "platform/db/Connection.h"

#include <QStringList>

namespace quendal::plant {

const QStringList& monthNames()
{
    static const QStringList names{
        QStringLiteral("Janvier"), QStringLiteral("Février"),  QStringLiteral("Mars"),
        QStringLiteral("Avril"),   QStringLiteral("Mai"),      QStringLiteral("Juin"),
        QStringLiteral("Juillet"), QStringLiteral("Août"),     QStringLiteral("Septembre"),
        QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Décembre"),
    };
    return names;
}

std::optional<SpecialCaseRefusal> checkSpecialCases(int s1, int e1, int s2, int e2)
{
    const QString overlap = QStringLiteral("Les périodes des cas particuliers ne doivent pas se chevaucher");
    const QString reversed = QStringLiteral("La date de fin doit être supérieure à la date de début");
    // Case 1 is required. Case 2 must have both months or neither.
    if (s1 < 0 || e1 < 0)
        return SpecialCaseRefusal{
            QStringLiteral("Veuillez saisir une période valide pour le cas particulier numéro 1"), false};
    if ((s2 < 0) != (e2 < 0))
        return SpecialCaseRefusal{
            QStringLiteral("Veuillez saisir une période valide pour le cas particulier numéro 2"), true};
    const bool second = s2 >= 0;
    // Months 0 to 11 span the whole year, which a special case may not cover.
    if (s1 == 0 && e1 == 11)
        return SpecialCaseRefusal{QStringLiteral("L'intervalle du cas particulier 1 doit être inférieur à l'année"),
                                  false};
    if (second && s2 == 0 && e2 == 11)
        return SpecialCaseRefusal{QStringLiteral("L'intervalle du cas particulier 2 doit être inférieur à l'année"),
                                  true};
    if (s1 > e1)
        return SpecialCaseRefusal{reversed, false};
    if (second && s2 > e2)
        return SpecialCaseRefusal{reversed, true};
    if (second) {
        // Case 1's ends are tested inside case 2 first, and such an overlap blames case 1. For
        // example, case 1 March–May (2–4) against case 2 January–March (0–2) blames case 1 because
        // 2 lies within 0–2.
        if ((s2 <= s1 && s1 <= e2) || (s2 <= e1 && e1 <= e2))
            return SpecialCaseRefusal{overlap, false};
        // This catches case 2 lying inside case 1. For example, case 1 is 0–5 and case 2 is 1–2:
        // no end of case 1 falls within 1–2, but 1 falls within 0–5, so case 2 is blamed.
        if ((s1 <= s2 && s2 <= e1) || (s1 <= e2 && e2 <= e1))
            return SpecialCaseRefusal{overlap, true};
    }
    return std::nullopt;
}

int specialCaseUses(db::Connection& c, const QString& step, int year, int which)
{
    // Any value other than 2 selects the first case's column. Only these two literal names are
    // spliced into the SQL.
    const QString column = which == 2 ? QStringLiteral("CAS_PARTICULIER2") : QStringLiteral("CAS_PARTICULIER1");
    return c.scalar(QStringLiteral("SELECT COUNT(*) AS NB FROM T_OBLIG_L WHERE (%1 = 'O') AND (CODE_STEP = :S_ID)"
                                   " AND (ANNEE_VALIDITE = :ANNEE)")
                        .arg(column),
                    {{QStringLiteral("S_ID"), step}, {QStringLiteral("ANNEE"), year}})
        .toInt();
}

std::pair<QDate, QDate> defaultPeriod(const QDate& today)
{
    // QDate::addMonths lands on the last valid day, so 31 January runs to the end of February.
    return {today, today.addMonths(1)};
}

std::pair<QDate, QDate> orderedPeriod(const QDate& from, const QDate& to)
{
    if (from > to)
        return {to, from};
    return {from, to};
}

std::optional<QString> checkYearPair(int from, int to)
{
    // Equal years are refused before reversed years, so each case gets its own message.
    if (from == to)
        return QStringLiteral("L'année de fin doit être différente à l'année de début !");
    if (to < from)
        return QStringLiteral("L'année de fin doit être supérieure à l'année de début !");
    return std::nullopt;
}

} // namespace quendal::plant
