/*
 * Carries each plant's yearly obligations and history into a chosen year, then recomputes that
 * year. Maj reads the whole plant list first. It then gives each plant one transaction: for every
 * table of renewedTables() it looks up the plant's latest year and hands any other year to
 * TaciteReconduction, then copies the capacity found by yearlyCapacity into T_STEP. After the last
 * plant it asks the engine, through ToolsHooks, for the general computation over the year.
 */
#include "shell/core/YearRenewal.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/PlantMaintenance.h"

namespace quendal {

const QList<RenewedTable>& renewedTables()
{
    static const QList<RenewedTable> tables{
        {"T_OBLIG_L", "CODE_STEP"}, {"T_OBLIG_L_CP", "S_ID"},     {"T_HIST_STEP", "S_ID"},
        {"T_OBLIG_E", "CODE_STEP"}, {"T_OBLIG_E_M", "CODE_STEP"},
    };
    return tables;
}

namespace {

// The plant's capacity for the year: the history row of the year, else the
// latest one; a null value counts as 0. Nothing without any history row.
std::optional<double> yearlyCapacity(db::Connection& c, const QString& plant, int year)
{
    // The year's own row wins; otherwise the latest year is taken, not the nearest one: with rows
    // for 2019 and 2021, a request for 2020 gives the 2021 capacity.
    db::Query ofYear(c, QStringLiteral("SELECT S_CAP_EH FROM T_HIST_STEP WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE)"));
    ofYear.bind(QStringLiteral("S_ID"), plant).bind(QStringLiteral("ANNEE"), year);
    ofYear.open();
    if (!ofYear.isEmpty())
        return ofYear[QStringLiteral("S_CAP_EH")].toDouble();
    db::Query latest(c, QStringLiteral("SELECT S_CAP_EH FROM T_HIST_STEP WHERE (S_ID = :S_ID) ORDER BY ANNEE_VALIDITE DESC LIMIT 1"));
    latest.bind(QStringLiteral("S_ID"), plant);
    latest.open();
    if (latest.isEmpty())
        return std::nullopt;
    return latest[QStringLiteral("S_CAP_EH")].toDouble();
}

} // namespace

void Maj(int Annee, const ToolsHooks& hooks)
{
    db::Connection& c = dataConnection();
    QStringList codes;
    QStringList names;
    {
        // The list is read whole and its query closed inside this block before any plant's
        // transaction opens.
        db::Query plants(c, QStringLiteral("SELECT S_ID,S_NOM FROM T_STEP ORDER BY S_ID"));
        plants.open();
        for (plants.first(); !plants.eof(); plants.next()) {
            codes.append(plants[QStringLiteral("S_ID")].toString());
            names.append(plants[QStringLiteral("S_NOM")].toString());
        }
    }

    auto progress = ui::prompts().progress();
    progress->begin(QStringLiteral("M.a.j %1").arg(Annee), int(codes.size()));
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString& code = codes[i];
        progress->setText(names[i]);
        // A plant's renewal commits whole, its five tables and its capacity.
        db::Transaction tx(c);
        for (const RenewedTable& t : renewedTables()) {
            const QString table = QString::fromLatin1(t.table);
            const QString column = QString::fromLatin1(t.plantColumn);
            const int latest = c.scalar(QStringLiteral("SELECT ANNEE_VALIDITE FROM %1 WHERE (%2 = :CODE)"
                                                       " ORDER BY ANNEE_VALIDITE DESC LIMIT 1")
                                            .arg(table, column),
                                        {{QStringLiteral("CODE"), code}})
                                   .toInt();
            // Zero stands for no row of the plant, so nothing is carried over. With Annee 2024, a
            // latest year of 2022 is handed over to 2024, while a latest year of 2024 is left
            // alone.
            if (latest != 0 && latest != Annee)
                TaciteReconduction(table, code, column, latest, Annee, false);
        }
        // Read after the tables are renewed and inside the same transaction, so a history row just
        // written for Annee can be the one found.
        if (const std::optional<double> capacity = yearlyCapacity(c, code, Annee)) {
            // A failing update is rolled back to its savepoint and ignored, and the plant's
            // renewed rows still commit.
            db::trySavepoint(c, [&] {
                c.exec(QStringLiteral("UPDATE T_STEP SET S_CAP_EH = :S_CAP_EH WHERE (S_ID = :S_ID)"),
                       {{QStringLiteral("S_CAP_EH"), *capacity}, {QStringLiteral("S_ID"), code}});
            });
        }
        tx.commit();
        progress->setPosition(int(i + 1));
    }
    progress->end();

    if (hooks.calculGlobal) {
        GlobalComputation g;
        g.debut = db::naiveDateTime(QDate(Annee, 1, 1));
        g.fin = db::naiveDateTime(QDate(Annee, 12, 31));
        g.verbose = true;
        g.doRes = true;
        hooks.calculGlobal(g);
    }
}

} // namespace quendal
