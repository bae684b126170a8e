/*
 * Reads and writes the yearly follow-up grid of self-monitoring. followUpYears fills the year
 * list, loadFollowUp builds one row per plant or collection system by joining three queries in
 * memory (the works, the months of the chosen year that have measurements, and the stored flags),
 * and saveFollowUp writes the edited flags back in one transaction. Rows are matched to months and
 * flags by their code, so a work missing from either query keeps no months or both flags "Non".
 * followUpCells turns a row into the texts shown after its name.
 */
#include "consultation/core/FollowUp.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"

#include <QHash>

namespace quendal::consultation {

namespace {

// The measurements of the works of a kind.
QString workPoints(FollowUpKind kind)
{
    // Plants read only the STEP works whose TYPE_OUVRAGE_LOC is '3', the other kind the non-STEP
    // works whose TYPE_OUVRAGE_LOC is '2'; the text is spliced after an AND in the queries, hence
    // its parentheses.
    return kind == FollowUpKind::Plants
        ? QStringLiteral("(B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3')")
        : QStringLiteral("(B.TYPE_OUVRAGE <> 'STEP') AND (B.TYPE_OUVRAGE_LOC = '2')");
}

} // namespace

QString followUpCaption(FollowUpKind kind)
{
    return kind == FollowUpKind::Plants ? QStringLiteral("Suivi des mesures - Station")
                                        : QStringLiteral("Suivi des mesures - Système de collecte");
}

QString yesNo(bool flag)
{
    return flag ? QStringLiteral("Oui") : QStringLiteral("Non");
}

QStringList followUpCells(const FollowUpRow& row)
{
    QStringList cells;
    // Twelve month cells, then three more, fifteen in all: a row with measurements only in January
    // gives "X", eleven empty texts, then for instance "Non", "Oui", "Sans objet".
    for (bool month : row.months)
        cells << (month ? QStringLiteral("X") : QString());
    cells << yesNo(row.rapport) << yesNo(row.complete) << QStringLiteral("Sans objet");
    return cells;
}

QStringList followUpYears(db::Connection& c, FollowUpKind kind, const QDate& today)
{
    // The plants' window lists the years of every measurement.
    const QString sql = kind == FollowUpKind::Plants
        ? QStringLiteral("SELECT DISTINCT EXTRACT(YEAR FROM DATE_MESURE) AS ANNEE FROM T_MESURES_STEP "
                         "ORDER BY EXTRACT(YEAR FROM DATE_MESURE) DESC")
        : QStringLiteral("SELECT DISTINCT EXTRACT(YEAR FROM A.DATE_MESURE) AS ANNEE FROM T_MESURES_STEP A,"
                         "T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) AND ")
            + workPoints(kind) + QStringLiteral(" ORDER BY EXTRACT(YEAR FROM A.DATE_MESURE) DESC");
    db::Query q(c, sql);
    q.open();
    QStringList years;
    for (q.first(); !q.eof(); q.next()) {
        const QString year = QString::number(q[QStringLiteral("ANNEE")].toInt());
        // The query already returns the years in descending order, and this check keeps each text
        // once, so the list stays most recent first.
        if (!years.contains(year))
            years << year;
    }
    // An empty table still offers the current year, so the window always has a year to load.
    if (years.isEmpty())
        years << QString::number(today.year());
    return years;
}

std::vector<FollowUpRow> loadFollowUp(db::Connection& c, FollowUpKind kind, int year)
{
    const bool plants = kind == FollowUpKind::Plants;
    std::vector<FollowUpRow> rows;
    {
        db::Query q(c, plants ? QStringLiteral("SELECT DISTINCT S_ID AS CODE,S_NOM AS NOM FROM T_STEP ORDER BY S_NOM,S_ID")
                              : QStringLiteral("SELECT DISTINCT SY_SANDRE AS CODE,SY_LIBELLE AS NOM FROM T_STEP "
                                               "WHERE (SY_SANDRE <> '') ORDER BY SY_LIBELLE,SY_SANDRE"));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            FollowUpRow r;
            r.code = q[QStringLiteral("CODE")].toString();
            r.name = q[QStringLiteral("NOM")].toString();
            // Only collection systems get the placeholder name; a plant keeps S_NOM exactly as
            // read, blank or not.
            if (!plants && r.name.trimmed().isEmpty())
                r.name = QStringLiteral("Pas de nom (%1)").arg(r.code);
            rows.push_back(r);
        }
    }
    // The months of every work at once.
    QHash<QString, std::array<bool, 12>> months;
    {
        // One grouped query gives each work's months for the year; for plants every measurement
        // point counts, and "(1 = 1)" keeps the WHERE clause well formed after the AND.
        db::Query q(c, QStringLiteral("SELECT B.CODE_OUVRAGE,EXTRACT(MONTH FROM A.DATE_MESURE) AS MOIS "
                                      "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) AND ")
                           + (plants ? QStringLiteral("(1 = 1)") : workPoints(kind))
                           + QStringLiteral(" AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN) "
                                            "GROUP BY B.CODE_OUVRAGE,EXTRACT(MONTH FROM A.DATE_MESURE)"));
        // The bounds are 1 January and 31 December of the year, as naive timestamps.
        q.bind({{QStringLiteral("DEBUT"), db::naiveDateTime(QDate(year, 1, 1))},
                {QStringLiteral("FIN"), db::naiveDateTime(QDate(year, 12, 31))}});
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const int month = q[QStringLiteral("MOIS")].toInt();
            // A month outside 1 to 12 would index past the array, so it is dropped; operator[]
            // creates the work's all-false array the first time its code appears.
            if (month >= 1 && month <= 12)
                months[q[QStringLiteral("CODE_OUVRAGE")].toString()][size_t(month - 1)] = true;
        }
    }
    QHash<QString, std::pair<bool, bool>> flags;
    {
        db::Query q(c, QStringLiteral("SELECT S_ID,RAPPORT,MESURES_COMPLETES FROM T_SYNTHESE_ANNUELLE WHERE "
                                      "(ANNEE = :AN)"));
        q.bind(QStringLiteral("AN"), year);
        q.open();
        // Each flag is compared in capitals with "OUI", so "oui" or "Oui" reads true and any other
        // text, empty included, reads false.
        for (q.first(); !q.eof(); q.next())
            flags.insert(q[QStringLiteral("S_ID")].toString(),
                         {q[QStringLiteral("RAPPORT")].toString().toUpper() == QLatin1String("OUI"),
                          q[QStringLiteral("MESURES_COMPLETES")].toString().toUpper() == QLatin1String("OUI")});
    }
    for (FollowUpRow& r : rows) {
        // value() gives twelve false months for a code with no measurement, and the {false, false}
        // default for a code with no stored row.
        r.months = months.value(r.code);
        const auto f = flags.value(r.code, {false, false});
        r.rapport = f.first;
        r.complete = f.second;
    }
    return rows;
}

void saveFollowUp(db::Connection& c, const std::vector<FollowUpRow>& rows, int year)
{
    db::Transaction transaction(c);
    for (const FollowUpRow& r : rows) {
        const db::Params key{{QStringLiteral("S_ID"), r.code}, {QStringLiteral("AN"), year}};
        // Two "Non" flags remove the row, so the table only holds works with at least one "Oui"; a
        // work without a row deletes nothing.
        if (!r.rapport && !r.complete) {
            c.exec(QStringLiteral("DELETE FROM T_SYNTHESE_ANNUELLE WHERE (S_ID = :S_ID) AND (ANNEE = :AN)"), key);
            continue;
        }
        db::Params p = key;
        p.insert(QStringLiteral("RAPPORT"), yesNo(r.rapport));
        p.insert(QStringLiteral("COMPLETES"), yesNo(r.complete));
        // The upsert on (S_ID, ANNEE) updates an existing row in place, so saving the same grid
        // twice leaves the same table.
        c.exec(QStringLiteral("INSERT INTO T_SYNTHESE_ANNUELLE (S_ID,ANNEE,RAPPORT,MESURES_COMPLETES) VALUES "
                              "(:S_ID,:AN,:RAPPORT,:COMPLETES) ON CONFLICT (S_ID,ANNEE) DO UPDATE SET "
                              "RAPPORT = EXCLUDED.RAPPORT,MESURES_COMPLETES = EXCLUDED.MESURES_COMPLETES"),
               p);
    }
    // Commit comes only after every row: an error raised by exec leaves the loop before it, and
    // the transaction is never committed.
    transaction.commit();
}

} // namespace quendal::consultation
