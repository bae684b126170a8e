/*
 * Keeps the state a physical measurement point's editors share: its row of T_PT_MESURE, the chosen
 * parameters with the ETAT read for each from J_PMO_PARAM, and the localisations offered. reset
 * and then readStored fill it, and check validates the typed values. writePoint, writeParameters
 * and deleteRemovedMeasurements are statements run inside the caller's transaction. keepSaved
 * copies the written values back into the members. The code is claimed through PointCodes under a
 * per-work lock, so the lookup check makes is repeated where the code is written.
 */
#include "entry/core/PhysicalPointBase.h"

#include "entry/core/PointCodes.h"
#include "platform/db/Query.h"

#include <QSet>

namespace quendal::entry {

// CodeExists takes the same text as PointCodeTakenError, so a code refused by check and one lost
// at save time read alike; a value outside the enum falls through to an empty string.
QString PhysicalPointBase::refusalMessage(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None: return QString();
    case Refusal::NoCode: return QStringLiteral("Veuillez saisir un code pour le point de mesure");
    case Refusal::CodeExists: return QString::fromUtf8(kPointCodeTaken);
    case Refusal::NoLabel: return QStringLiteral("Veuillez saisir un libellé pour le point de mesure");
    case Refusal::NoParameter: return QStringLiteral("Il n'y a aucun paramètre à mesurer");
    case Refusal::TooMany: return QStringLiteral("Veuillez sélectionner au plus 150 paramètres");
    }
    return QString();
}

// Only the identity and the typed fields are reset here; m_etat, the selection and the
// localisations are replaced by readStored, which is expected to follow.
void PhysicalPointBase::reset(const QString& step, int codePtm)
{
    m_step = step;
    m_codePtm = codePtm;
    m_paramDeleted = false;
    code.clear();
    label.clear();
    comment.clear();
    m_oldLocalisation.clear();
}

void PhysicalPointBase::readStored(db::Connection& c, const QString& localisationSql)
{
    m_etat.clear();
    QSet<QString> chosenCodes;
    {
        db::Query q(c, QStringLiteral("SELECT CODE_PARAM,ETAT FROM J_PMO_PARAM WHERE (CODE_PTM = :CODE_PTM)"));
        q.bind(QStringLiteral("CODE_PTM"), m_codePtm);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const QString param = q[QStringLiteral("CODE_PARAM")].toString();
            chosenCodes.insert(param);
            // The ETAT is kept as a raw QVariant, so a NULL column is stored as a null value under
            // its code; writeParameters then writes NULL back rather than the value given for
            // added parameters.
            m_etat.insert(param, q[QStringLiteral("ETAT")].value());
        }
    }
    m_selection.setChosen(chosenCodes);

    if (m_codePtm != 0) {
        // The row must also belong to m_work; a key of another work leaves code, label and comment
        // as reset left them.
        db::Query q(c, QStringLiteral("SELECT PMO_CODE,PMO_LIBELLE,PMO_COMMENTAIRE,PMO_LOC_GLOBALE FROM T_PT_MESURE"
                                      " WHERE (CODE_PTM = :CODE_PTM) AND (CODE_OUVRAGE = :WORK)"
                                      " AND (TYPE_OUVRAGE = :TYPE_OUVRAGE) AND (TYPE_OUVRAGE_LOC = :TYPE_OUVRAGE_LOC)"));
        q.bind({{QStringLiteral("CODE_PTM"), m_codePtm},
                {QStringLiteral("WORK"), m_work.code},
                {QStringLiteral("TYPE_OUVRAGE"), m_work.typeOuvrage},
                {QStringLiteral("TYPE_OUVRAGE_LOC"), m_work.typeOuvrageLoc}});
        q.open();
        if (!q.isEmpty()) {
            q.first();
            code = q[QStringLiteral("PMO_CODE")].toString();
            label = q[QStringLiteral("PMO_LIBELLE")].toString();
            comment = q[QStringLiteral("PMO_COMMENTAIRE")].toString();
            m_oldLocalisation = q[QStringLiteral("PMO_LOC_GLOBALE")].toString();
        }
    }

    m_localisations.clear();
    db::Query q(c, localisationSql);
    q.open();
    for (q.first(); !q.eof(); q.next())
        m_localisations.append({q[QStringLiteral("CODE")].toString(), q[QStringLiteral("LIBELLE")].toString()});
}

QStringList PhysicalPointBase::chosenCodeList() const
{
    QStringList codes;
    for (const plant::ParameterRow& p : m_selection.chosen())
        codes.append(p.code);
    return codes;
}

void PhysicalPointBase::forgetRemoved()
{
    // erase returns the following iterator, which is why the loop advances only on kept entries.
    for (auto it = m_etat.begin(); it != m_etat.end();) {
        if (m_selection.chosenCodes().contains(it.key()))
            ++it;
        else
            it = m_etat.erase(it);
    }
}

void PhysicalPointBase::clearForPreset(bool all)
{
    // With nothing chosen this returns without calling forgetRemoved, so m_etat is left as it is.
    if (m_selection.chosen().isEmpty())
        return;
    if (all)
        m_selection.setChosen({});
    else
        m_selection.removeAll();
    forgetRemoved();
}

bool PhysicalPointBase::PMOCodeExist(db::Connection& c, const QString& typedCode) const
{
    return pointCodeTaken(c, m_work, m_codePtm, m_codeInCapitals ? typedCode.toUpper() : typedCode);
}

PhysicalPointBase::Refusal PhysicalPointBase::check(db::Connection& c, const QString& typedCode,
                                                    const QString& typedLabel) const
{
    // The checks stop at the first failure: with an empty code and an empty label the answer is
    // NoCode, and an empty code never reaches the database lookup.
    if (typedCode.isEmpty())
        return Refusal::NoCode;
    if (PMOCodeExist(c, typedCode))
        return Refusal::CodeExists;
    if (typedLabel.isEmpty())
        return Refusal::NoLabel;
    const int chosen = int(m_selection.chosen().size());
    if (chosen == 0)
        return Refusal::NoParameter;
    // The limit is inclusive: 150 chosen parameters pass, 151 give TooMany.
    if (chosen > MaxParameters)
        return Refusal::TooMany;
    return Refusal::None;
}

int PhysicalPointBase::writePoint(db::Connection& c, const QString& typedCode, const QString& typedLabel,
                                  const QString& typedComment, const QString& localisation)
{
    // PMO_TAILLE is always "B" for a physical point; the same row serves the insert and, with
    // CODE_PTM added, the update.
    db::Params row{{QStringLiteral("PMO_CODE"), typedCode.toUpper()},
                   {QStringLiteral("PMO_LIBELLE"), typedLabel},
                   {QStringLiteral("CODE_OUVRAGE"), m_work.code},
                   {QStringLiteral("TYPE_OUVRAGE"), m_work.typeOuvrage},
                   {QStringLiteral("TYPE_OUVRAGE_LOC"), m_work.typeOuvrageLoc},
                   {QStringLiteral("PMO_COMMENTAIRE"), typedComment},
                   {QStringLiteral("PMO_LOC_GLOBALE"), localisation},
                   {QStringLiteral("PMO_TAILLE"), QStringLiteral("B")}};
    // The code as written, checked again under the work's lock.
    claimPointCode(c, m_work, m_codePtm, typedCode.toUpper());
    // A new point gets its key from RETURNING and returns straight away, with no J_PMO_PARAM rows
    // to clear.
    if (m_codePtm == 0)
        return int(db::toInteger(
            c.scalar(QStringLiteral("INSERT INTO T_PT_MESURE (PMO_CODE,PMO_LIBELLE,CODE_OUVRAGE,TYPE_OUVRAGE,"
                                    "TYPE_OUVRAGE_LOC,PMO_COMMENTAIRE,PMO_LOC_GLOBALE,PMO_TAILLE) VALUES (:PMO_CODE,"
                                    ":PMO_LIBELLE,:CODE_OUVRAGE,:TYPE_OUVRAGE,:TYPE_OUVRAGE_LOC,:PMO_COMMENTAIRE,"
                                    ":PMO_LOC_GLOBALE,:PMO_TAILLE) RETURNING CODE_PTM"),
                     row)));
    row.insert(QStringLiteral("CODE_PTM"), m_codePtm);
    // A point another workstation deleted meanwhile fails here, before any
    // of its parameters is written again.
    c.execOne(QStringLiteral("UPDATE T_PT_MESURE SET PMO_CODE = :PMO_CODE,PMO_LIBELLE = :PMO_LIBELLE,"
                          "CODE_OUVRAGE = :CODE_OUVRAGE,TYPE_OUVRAGE = :TYPE_OUVRAGE,"
                          "TYPE_OUVRAGE_LOC = :TYPE_OUVRAGE_LOC,PMO_COMMENTAIRE = :PMO_COMMENTAIRE,"
                          "PMO_LOC_GLOBALE = :PMO_LOC_GLOBALE,PMO_TAILLE = :PMO_TAILLE WHERE (CODE_PTM = :CODE_PTM)"),
           row);
    // All parameter rows of a stored point are dropped so that writeParameters can insert the full
    // chosen list afresh; m_etat carries the old ETAT values over.
    c.exec(QStringLiteral("DELETE FROM J_PMO_PARAM WHERE (CODE_PTM = :CODE_PTM)"),
           {{QStringLiteral("CODE_PTM"), m_codePtm}});
    return m_codePtm;
}

void PhysicalPointBase::writeParameters(db::Connection& c, int codePtm, const QStringList& codes,
                                        const QVariant& newEtat)
{
    // One INSERT per code; a code present in m_etat keeps its stored ETAT, even a null one, and
    // only codes absent from it get newEtat.
    for (const QString& param : codes)
        c.exec(QStringLiteral("INSERT INTO J_PMO_PARAM (CODE_PTM,CODE_PARAM,ETAT) VALUES (:CODE_PTM,:CODE_PARAM,:ETAT)"),
               {{QStringLiteral("CODE_PTM"), codePtm},
                {QStringLiteral("CODE_PARAM"), param},
                {QStringLiteral("ETAT"), m_etat.value(param, newEtat)}});
}

qint64 PhysicalPointBase::deleteRemovedMeasurements(db::Connection& c, int codePtm)
{
    // Must run after writeParameters: the subquery reads the point's J_PMO_PARAM rows, so running
    // it between writePoint's DELETE and the inserts would remove the measurements of every
    // parameter. The key is bound under two names, one per placeholder.
    return c.exec(QStringLiteral("DELETE FROM T_MESURES_STEP WHERE (CODE_PTM = :CODE_PTM1) AND (CODE_PARAM NOT IN"
                                 " (SELECT DISTINCT CODE_PARAM FROM J_PMO_PARAM WHERE (CODE_PTM = :CODE_PTM2)))"),
                  {{QStringLiteral("CODE_PTM1"), codePtm}, {QStringLiteral("CODE_PTM2"), codePtm}});
}

void PhysicalPointBase::keepSaved(int codePtm, const QString& typedCode, const QString& typedLabel,
                                  const QString& typedComment, const QString& localisation)
{
    m_codePtm = codePtm;
    m_oldLocalisation = localisation;
    code = typedCode.toUpper();
    label = typedLabel;
    comment = typedComment;
    m_paramDeleted = false;
}

} // namespace quendal::entry
