/*
 * Reads and writes the per-plant recalculation marks of T_RECALCUL_DU, and moves older INI-file
 * marks into that table. Every write goes through the upsert in oweRecalculation, which widens the
 * mark and gives it a new generation. clearOwedRecalculation deletes a mark only while it still
 * carries the generation the caller holds. RunOwedRecalculations calls owe inside a run's
 * transaction, then recomputed or failed for each plant, and settle after the commit.
 */
#include "shell/core/OwedRecalculations.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "shell/core/IniFile.h"
#include "shell/core/ModuleDonnees.h"

#include <algorithm>

namespace quendal {

namespace {

const QString kSection = QStringLiteral("RECALCUL");

// Shared by every SELECT and by the RETURNING clause; markOf reads these names, so the two must
// change together.
const QString kColumns = QStringLiteral("S_ID,DATE_DEBUT,DATE_FIN,CALC_PT_STEP,CALC_PT_RES,GENERATION");

// The database stores yes/no as 'O' or 'N'; markOf reads any value other than 'O' as false.
QString flag(bool on)
{
    return on ? QStringLiteral("O") : QStringLiteral("N");
}

OwedMark markOf(const db::Query& q)
{
    OwedMark m;
    m.plant = q["S_ID"].toString();
    m.owed.first = q["DATE_DEBUT"].toDateTime().date();
    m.owed.last = q["DATE_FIN"].toDateTime().date();
    m.owed.regulatoryPoints = q["CALC_PT_STEP"].toString() == QLatin1String("O");
    m.owed.regulatoryPointsRes = q["CALC_PT_RES"].toString() == QLatin1String("O");
    m.generation = q["GENERATION"].toString();
    return m;
}

// A mark as an older program wrote it in the INI file.
std::optional<OwedRecalculation> parseIniMark(const QString& value)
{
    const QStringList parts = value.split(QLatin1Char(';'));
    // A value with fewer than two fields, or with a day that is not yyyy-MM-dd, gives nothing. The
    // third field is optional, and P or R may appear anywhere in it, so "PR" sets both.
    if (parts.size() < 2)
        return std::nullopt;
    OwedRecalculation owed;
    owed.first = QDate::fromString(parts[0], Qt::ISODate);
    owed.last = QDate::fromString(parts[1], Qt::ISODate);
    if (!owed.first.isValid() || !owed.last.isValid())
        return std::nullopt;
    const QString what = parts.value(2);
    owed.regulatoryPoints = what.contains(QLatin1Char('P'));
    owed.regulatoryPointsRes = what.contains(QLatin1Char('R'));
    return owed;
}

bool covers(const OwedRecalculation& done, const OwedRecalculation& owed)
{
    // Both span ends are inclusive, and a done that computed more kinds first still covers.
    // Example: done spans days 1..10 with P; owed 3..10 with nothing first is covered; owed 3..10
    // with R is not.
    return done.first <= owed.first && owed.last <= done.last && (done.regulatoryPoints || !owed.regulatoryPoints)
        && (done.regulatoryPointsRes || !owed.regulatoryPointsRes);
}

} // namespace

std::optional<OwedMark> owedMark(db::Connection& c, const QString& plant)
{
    db::Query q(c, QStringLiteral("SELECT %1 FROM T_RECALCUL_DU WHERE (S_ID = :S_ID)").arg(kColumns));
    q.bind(QStringLiteral("S_ID"), plant);
    q.open();
    if (q.eof())
        return std::nullopt;
    return markOf(q);
}

std::optional<OwedRecalculation> owedRecalculation(db::Connection& c, const QString& plant)
{
    if (const std::optional<OwedMark> mark = owedMark(c, plant))
        return mark->owed;
    return std::nullopt;
}

QList<OwedMark> owedMarks(db::Connection& c)
{
    db::Query q(c, QStringLiteral("SELECT %1 FROM T_RECALCUL_DU ORDER BY S_ID").arg(kColumns));
    q.open();
    QList<OwedMark> marks;
    for (q.first(); !q.eof(); q.next())
        marks.append(markOf(q));
    return marks;
}

QStringList plantsOwedRecalculation(db::Connection& c)
{
    QStringList plants;
    for (const OwedMark& m : owedMarks(c))
        plants.append(m.plant);
    return plants;
}

OwedMark oweRecalculation(db::Connection& c, const QString& plant, const OwedRecalculation& owed,
                          const QString& workstation)
{
    // One statement: what another workstation wrote meanwhile is widened,
    // never replaced.
    db::Query q(c, QStringLiteral(
                       "INSERT INTO T_RECALCUL_DU AS R (S_ID,DATE_DEBUT,DATE_FIN,CALC_PT_STEP,CALC_PT_RES,NOM_POSTE,"
                       "DATE_MAJ,GENERATION) VALUES (:S_ID,:DATE_DEBUT,:DATE_FIN,:CALC_PT_STEP,:CALC_PT_RES,:NOM_POSTE,"
                       "LOCALTIMESTAMP(0),CAST(gen_random_uuid() AS TEXT)) ON CONFLICT (S_ID) DO UPDATE SET "
                       "DATE_DEBUT = LEAST(R.DATE_DEBUT,EXCLUDED.DATE_DEBUT),"
                       "DATE_FIN = GREATEST(R.DATE_FIN,EXCLUDED.DATE_FIN),"
                       "CALC_PT_STEP = CASE WHEN (R.CALC_PT_STEP = 'O') OR (EXCLUDED.CALC_PT_STEP = 'O') THEN 'O' "
                       "ELSE 'N' END,"
                       "CALC_PT_RES = CASE WHEN (R.CALC_PT_RES = 'O') OR (EXCLUDED.CALC_PT_RES = 'O') THEN 'O' "
                       "ELSE 'N' END,"
                       "NOM_POSTE = EXCLUDED.NOM_POSTE,DATE_MAJ = EXCLUDED.DATE_MAJ,GENERATION = EXCLUDED.GENERATION "
                       "RETURNING %1")
                       .arg(kColumns));
    // An empty workstation falls back to this machine's name.
    q.bind({{QStringLiteral("S_ID"), plant},
            {QStringLiteral("DATE_DEBUT"), db::naiveDateTime(owed.first)},
            {QStringLiteral("DATE_FIN"), db::naiveDateTime(owed.last)},
            {QStringLiteral("CALC_PT_STEP"), flag(owed.regulatoryPoints)},
            {QStringLiteral("CALC_PT_RES"), flag(owed.regulatoryPointsRes)},
            {QStringLiteral("NOM_POSTE"), workstation.isEmpty() ? _GetComputerName() : workstation}});
    q.exec();
    // The upsert returns the row it inserted or updated, so an empty result is reported as a mark
    // that was not noted.
    if (q.eof())
        throw db::DbError(QStringLiteral("Le recalcul à faire de la station %1 n'a pas pu être noté.").arg(plant));
    return markOf(q);
}

bool clearOwedRecalculation(db::Connection& c, const OwedMark& mark)
{
    // Matching the generation makes this a compare-and-delete: after any later write no row
    // matches, false comes back, and the widened mark stays.
    return c.exec(QStringLiteral("DELETE FROM T_RECALCUL_DU WHERE (S_ID = :S_ID) AND (GENERATION = :GENERATION)"),
                  {{QStringLiteral("S_ID"), mark.plant}, {QStringLiteral("GENERATION"), mark.generation}})
        > 0;
}

IniOwedMove moveIniOwedRecalculations(db::Connection& c, const QString& iniPath)
{
    IniOwedMove result;
    if (iniPath.isEmpty())
        return result;
    IniFile ini(iniPath);
    const QStringList plants = ini.keys(kSection);
    if (plants.isEmpty())
        return result;
    {
        // All plants share one transaction; a DbError skips the clearing of the file below, so the
        // INI file keeps every key.
        db::Transaction tx(c);
        for (const QString& plant : plants) {
            // A value that does not read was owed nothing: it only goes.
            const std::optional<OwedRecalculation> owed = parseIniMark(ini.readString(kSection, plant));
            if (!owed)
                continue;
            // A key that is no plant of the database (not a plant code, or a
            // plant deleted since) has nothing left to recompute.
            db::Query exists(c, QStringLiteral("SELECT S_ID FROM T_STEP WHERE (S_ID = :S_ID)"));
            exists.bind(QStringLiteral("S_ID"), plant);
            exists.open();
            if (exists.eof()) {
                result.dropped.append(plant);
                continue;
            }
            oweRecalculation(c, plant, *owed);
            ++result.moved;
        }
        tx.commit();
    }
    // Every key listed is cleared, the unreadable and the dropped ones too, and only after the
    // commit.
    ini.writeStrings(kSection, {}, plants);
    return result;
}

void RunOwedRecalculations::owe(db::Connection& c, const QString& plant, const OwedRecalculation& owed)
{
    // The mark as it stood before the run is read only on the plant's first owe; later owes would
    // read the run's own widening.
    const bool first = !m_generation.contains(plant);
    std::optional<OwedRecalculation> before;
    if (first) {
        // Read under the row's lock: no other workstation changes it before
        // this run's commit.
        db::Query q(c, QStringLiteral("SELECT %1 FROM T_RECALCUL_DU WHERE (S_ID = :S_ID) FOR UPDATE").arg(kColumns));
        q.bind(QStringLiteral("S_ID"), plant);
        q.open();
        if (!q.eof())
            before = markOf(q).owed;
    }
    const OwedMark now = oweRecalculation(c, plant, owed, m_workstation);
    if (first) {
        // There was no row to lock: what another workstation wrote in the
        // meantime counts as owed before the run.
        if (!before && !(now.owed == owed))
            before = now.owed;
        // A nullopt here means the plant was owed nothing before the run, so settle checks no
        // cover for it.
        m_before.insert(plant, before);
    }
    // Each owe replaces the generation, so settle clears only the mark as this run last wrote it.
    m_generation.insert(plant, now.generation);
}

void RunOwedRecalculations::recomputed(const QString& plant, const std::optional<OwedRecalculation>& covers)
{
    // A success with nothing covered still lets settle clear a mark the run created, never one the
    // plant had before.
    m_recomputed.insert(plant);
    if (covers)
        m_covered[plant].append(*covers);
}

void RunOwedRecalculations::failed(const QString& plant)
{
    m_failed.insert(plant);
}

QStringList RunOwedRecalculations::settle(db::Connection& c)
{
    QStringList errors;
    for (auto it = m_generation.cbegin(); it != m_generation.cend(); ++it) {
        const QString& plant = it.key();
        // A plant that failed, or that was marked but never recomputed, keeps its mark; one both
        // recomputed and failed counts as failed.
        if (m_failed.contains(plant) || !m_recomputed.contains(plant))
            continue;
        // Example: before the run the plant was owed days 1..10 with R; a recomputation of 1..10
        // with P only does not cover it, so the mark stays.
        if (const std::optional<OwedRecalculation>& before = m_before.value(plant)) {
            const QList<OwedRecalculation> done = m_covered.value(plant);
            if (std::none_of(done.cbegin(), done.cend(), [&](const OwedRecalculation& d) { return covers(d, *before); }))
                continue; // owed more than this run computed
        }
        try {
            // As the run left it: a mark another workstation widened since stays.
            clearOwedRecalculation(c, OwedMark{plant, {}, it.value()});
        } catch (const db::DbError& e) {
            // The error is collected rather than raised, so the remaining plants are still
            // settled; this plant simply stays owed.
            errors.append(e.message());
        }
    }
    return errors;
}

} // namespace quendal
