/*
 * Edits a collection-system physical point. load() reads the system code, the parameter dictionary
 * with its FREQUENTR-ranked offer list and the point's stored rows. The moves change only the
 * in-memory selection. save() writes the point, its parameters and the deletions in one
 * transaction. Chosen codes the dictionary does not hold are never dropped by the moves and are
 * appended on save, so their rows survive. m_paramDeleted, set by the removals, feeds the DoCalcul
 * result of the next save.
 */
#include "entry/core/NetworkPhysicalPoint.h"

#include "plant/core/MeasurementPoints.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <algorithm>

namespace quendal::entry {

QString networkPhysicalLocalisationSql()
{
    return QStringLiteral("SELECT CODE,LIBELLE,CATEGORIE,DEFINITION FROM L_TYPE_LOCPT WHERE (TYPE_OUVRAGE = 2)"
                          " AND (CATEGORIE = 'P') ORDER BY CODE DESC");
}

QString firstFreeCode(const QString& prefix, const QStringList& codes)
{
    // The loop ends because `codes` is finite. With PPS1, PPS2 and PPS4 taken it returns "PPS3",
    // and a stored "pps1" does not block "PPS1".
    for (int n = 1;; ++n) {
        const QString code = prefix + QString::number(n);
        if (!codes.contains(code, Qt::CaseSensitive))
            return code;
    }
}

bool networkPhysicalDoCalcul(bool existing, qint64 deletedMeasurements, bool paramDeleted)
{
    // A stored point saved with no measurement deleted and nothing taken off gives false; a new
    // point gives false whatever the other two arguments are.
    return existing && (deletedMeasurements > 0 || paramDeleted);
}

QString NetworkPhysicalPoint::noLocalisationMessage()
{
    return QStringLiteral("Veuillez sélectionner une localisation");
}

void NetworkPhysicalPoint::load(db::Connection& c, const QString& step, int codePtm)
{
    reset(step, codePtm);
    m_work = FormulaWork::network(db::toText(
        c.scalar(QStringLiteral("SELECT SY_SANDRE FROM T_STEP WHERE (S_ID = :S_ID)"), {{QStringLiteral("S_ID"), step}})));

    // The dictionary by name (the chosen list's order), and the parameters
    // that may be chosen by FREQUENTR then name (the available list's).
    QList<plant::ParameterRow> dictionary;
    QList<QPair<int, plant::ParameterRow>> offered;
    m_frequentR.clear();
    {
        // RANG is numbered over the whole table by FREQUENTR, name and code while the rows arrive
        // by name. A NULL STATUT makes OFFERT false, as a frozen one does, so that parameter joins
        // the dictionary but is not offered.
        db::Query q(c, QStringLiteral("SELECT CODE,LIB_LONG,STATUT,FREQUENT,FREQUENTB,FREQUENTR,TYPE_PARAM,"
                                      "(STATUT <> 'Gelé') IS TRUE AS OFFERT,"
                                      "ROW_NUMBER() OVER (ORDER BY FREQUENTR,LIB_LONG,CODE) AS RANG"
                                      " FROM L_PARAM_AS ORDER BY LIB_LONG,CODE"));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            plant::ParameterRow p;
            p.code = q[QStringLiteral("CODE")].toString();
            p.name = q[QStringLiteral("LIB_LONG")].toString();
            p.statut = q[QStringLiteral("STATUT")].toString();
            p.frequent = q[QStringLiteral("FREQUENT")].toString();
            p.frequentSludge = q[QStringLiteral("FREQUENTB")].toString();
            p.typeParam = q[QStringLiteral("TYPE_PARAM")].toString();
            m_frequentR.insert(p.code, q[QStringLiteral("FREQUENTR")].toString());
            if (q[QStringLiteral("OFFERT")].toBool())
                offered.append({q[QStringLiteral("RANG")].toInt(), p});
            dictionary.append(p);
        }
    }
    // ROW_NUMBER gives distinct ranks, so this sort alone turns the name-ordered offer into the
    // FREQUENTR order of the available list.
    std::stable_sort(offered.begin(), offered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<plant::ParameterRow> candidates;
    for (const auto& o : offered)
        candidates.append(o.second);
    m_selection.setRows(dictionary, candidates);

    // The parameters measured, those the dictionary does not know included.
    readStored(c, networkPhysicalLocalisationSql());
    if (codePtm == 0)
        code = firstFreeCode(QStringLiteral("PPS"), plant::physicalPointCodes(c, system(), false));
}

QStringList NetworkPhysicalPoint::unknownParameters() const
{
    QStringList codes;
    for (const QString& code : m_selection.chosenCodes())
        if (!m_selection.known(code))
            codes.append(code);
    codes.sort();
    return codes;
}

// Codes missing from the available list, frozen or unknown ones among them, are dropped, and the
// rest go in the available list's order.
int NetworkPhysicalPoint::add(const QStringList& codes)
{
    QStringList offered;
    for (const plant::ParameterRow& p : m_selection.available())
        if (codes.contains(p.code))
            offered.append(p.code);
    return m_selection.add(offered);
}

int NetworkPhysicalPoint::remove(const QStringList& codes)
{
    // Set before the move whatever its count, so even a removal that takes nothing off makes the
    // next save of a stored point report DoCalcul.
    m_paramDeleted = true;
    QStringList shown;
    // Only codes the dictionary knows are passed on, so an unknown one stays chosen.
    for (const QString& code : codes)
        if (m_selection.known(code))
            shown.append(code);
    const int n = m_selection.remove(shown);
    forgetRemoved();
    return n;
}

int NetworkPhysicalPoint::removeAll()
{
    m_paramDeleted = true;
    // Only the parameters shown go: those the dictionary does not know stay.
    const int n = m_selection.removeAll();
    forgetRemoved();
    return n;
}

int NetworkPhysicalPoint::presetSystem()
{
    clearForPreset(false);
    return m_selection.addWhere(
        [this](const plant::ParameterRow& p) { return !m_frequentR.value(p.code).startsWith(QLatin1Char('Z')); });
}

NetworkPhysicalPoint::Saved NetworkPhysicalPoint::save(db::Connection& c, const QString& typedCode,
                                                       const QString& typedLabel, const QString& typedComment,
                                                       const QString& localisation)
{
    Saved saved;
    const bool existing = m_codePtm != 0;
    const QString kept = localisation.isEmpty() ? m_oldLocalisation : localisation;
    db::Transaction tx(c);
    saved.codePtm = writePoint(c, typedCode, typedLabel, typedComment, kept);
    // The parameters shown, then those the dictionary does not know, as
    // they were; a parameter added has no ETAT.
    writeParameters(c, saved.codePtm, chosenCodeList() + unknownParameters(), QVariant());
    // Only a stored point runs the deletion; for a new one the count stays 0, and with existing
    // false DoCalcul stays false.
    const qint64 deleted = existing ? deleteRemovedMeasurements(c, saved.codePtm) : 0;
    tx.commit();
    saved.doCalcul = networkPhysicalDoCalcul(existing, deleted, m_paramDeleted);
    // Runs only after the commit, so a raise from any write above leaves the working set and the
    // remembered values as they were.
    keepSaved(saved.codePtm, typedCode, typedLabel, typedComment, kept);
    return saved;
}

} // namespace quendal::entry
