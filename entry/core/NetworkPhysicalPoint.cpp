#include "entry/core/NetworkPhysicalPoint.h"

#include "plant/core/MeasurementPoints.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <algorithm>

namespace quendal::entry {

namespace {

const QString kColl = QStringLiteral("COLL");
const QString kNetworkLoc = QStringLiteral("2");

} // namespace

QString networkPhysicalLocalisationSql()
{
    return QStringLiteral("SELECT CODE,LIBELLE,CATEGORIE,DEFINITION FROM L_TYPE_LOCPT WHERE (TYPE_OUVRAGE = 2)"
                          " AND (CATEGORIE = 'P') ORDER BY CODE DESC");
}

QString firstFreeCode(const QString& prefix, const QStringList& codes)
{
    for (int n = 1;; ++n) {
        const QString code = prefix + QString::number(n);
        if (!codes.contains(code, Qt::CaseSensitive))
            return code;
    }
}

bool networkPhysicalDoCalcul(bool existing, qint64 deletedMeasurements, bool paramDeleted)
{
    return existing && (deletedMeasurements > 0 || paramDeleted);
}

QString NetworkPhysicalPoint::noLocalisationMessage()
{
    return QStringLiteral("Veuillez sélectionner une localisation");
}

void NetworkPhysicalPoint::load(db::Connection& c, const QString& step, int codePtm)
{
    m_step = step;
    m_codePtm = codePtm;
    m_paramDeleted = false;
    code.clear();
    label.clear();
    comment.clear();
    m_oldLocalisation.clear();

    m_system = db::toText(
        c.scalar(QStringLiteral("SELECT SY_SANDRE FROM T_STEP WHERE (S_ID = :S_ID)"), {{QStringLiteral("S_ID"), step}}));

    // The dictionary by name (the chosen list's order), and the parameters
    // that may be chosen by FREQUENTR then name (the available list's).
    QList<plant::ParameterRow> dictionary;
    QList<QPair<int, plant::ParameterRow>> offered;
    m_frequentR.clear();
    {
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
    std::stable_sort(offered.begin(), offered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<plant::ParameterRow> candidates;
    for (const auto& o : offered)
        candidates.append(o.second);
    m_selection.setRows(dictionary, candidates);

    // The parameters measured, those the dictionary does not know included.
    m_etat.clear();
    QSet<QString> chosenCodes;
    {
        db::Query q(c, QStringLiteral("SELECT CODE_PARAM,ETAT FROM J_PMO_PARAM WHERE (CODE_PTM = :CODE_PTM)"));
        q.bind(QStringLiteral("CODE_PTM"), codePtm);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const QString param = q[QStringLiteral("CODE_PARAM")].toString();
            chosenCodes.insert(param);
            m_etat.insert(param, q[QStringLiteral("ETAT")].value());
        }
    }
    m_selection.setChosen(chosenCodes);

    if (codePtm != 0) {
        db::Query q(c, QStringLiteral("SELECT PMO_CODE,PMO_LIBELLE,PMO_COMMENTAIRE,PMO_LOC_GLOBALE FROM T_PT_MESURE"
                                      " WHERE (CODE_PTM = :CODE_PTM) AND (CODE_OUVRAGE = :WORK)"
                                      " AND (TYPE_OUVRAGE = 'COLL') AND (TYPE_OUVRAGE_LOC = '2')"));
        q.bind({{QStringLiteral("CODE_PTM"), codePtm}, {QStringLiteral("WORK"), m_system}});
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
    {
        db::Query q(c, networkPhysicalLocalisationSql());
        q.open();
        for (q.first(); !q.eof(); q.next())
            m_localisations.append({q[QStringLiteral("CODE")].toString(), q[QStringLiteral("LIBELLE")].toString()});
    }
    if (codePtm == 0)
        code = firstFreeCode(QStringLiteral("PPS"), plant::physicalPointCodes(c, m_system, false));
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

void NetworkPhysicalPoint::forgetRemoved()
{
    for (auto it = m_etat.begin(); it != m_etat.end();) {
        if (m_selection.chosenCodes().contains(it.key()))
            ++it;
        else
            it = m_etat.erase(it);
    }
}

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
    m_paramDeleted = true;
    QStringList shown;
    for (const QString& code : codes)
        if (m_selection.known(code))
            shown.append(code);
    const int n = m_selection.remove(shown);
    forgetRemoved();
    return n;
}

int NetworkPhysicalPoint::addAll()
{
    return m_selection.addAll();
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
    if (!m_selection.chosen().isEmpty()) {
        m_selection.removeAll();
        forgetRemoved();
    }
    return m_selection.addWhere(
        [this](const plant::ParameterRow& p) { return !m_frequentR.value(p.code).startsWith(QLatin1Char('Z')); });
}

bool NetworkPhysicalPoint::PMOCodeExist(db::Connection& c, const QString& typedCode) const
{
    return !c.scalar(QStringLiteral("SELECT PMO_CODE FROM T_PT_MESURE WHERE (CODE_OUVRAGE = :WORK)"
                                    " AND (CODE_PTM <> :CODE_PTM) AND (PMO_CODE = :PMO_CODE)"
                                    " AND (TYPE_OUVRAGE = 'COLL') AND (TYPE_OUVRAGE_LOC = '2') LIMIT 1"),
                     {{QStringLiteral("WORK"), m_system},
                      {QStringLiteral("CODE_PTM"), m_codePtm},
                      {QStringLiteral("PMO_CODE"), typedCode.toUpper()}})
                .isNull();
}

NetworkPhysicalPoint::Refusal NetworkPhysicalPoint::check(db::Connection& c, const QString& typedCode,
                                                          const QString& typedLabel) const
{
    if (typedCode.isEmpty())
        return Refusal::NoCode;
    if (PMOCodeExist(c, typedCode))
        return Refusal::CodeExists;
    if (typedLabel.isEmpty())
        return Refusal::NoLabel;
    const int chosen = int(m_selection.chosen().size());
    if (chosen == 0)
        return Refusal::NoParameter;
    if (chosen > MaxParameters)
        return Refusal::TooMany;
    return Refusal::None;
}

NetworkPhysicalPoint::Saved NetworkPhysicalPoint::save(db::Connection& c, const QString& typedCode,
                                                       const QString& typedLabel, const QString& typedComment,
                                                       const QString& localisation)
{
    Saved saved;
    const bool existing = m_codePtm != 0;
    const QString kept = localisation.isEmpty() ? m_oldLocalisation : localisation;
    db::Params row{{QStringLiteral("PMO_CODE"), typedCode.toUpper()},
                   {QStringLiteral("PMO_LIBELLE"), typedLabel},
                   {QStringLiteral("CODE_OUVRAGE"), m_system},
                   {QStringLiteral("TYPE_OUVRAGE"), kColl},
                   {QStringLiteral("TYPE_OUVRAGE_LOC"), kNetworkLoc},
                   {QStringLiteral("PMO_COMMENTAIRE"), typedComment},
                   {QStringLiteral("PMO_LOC_GLOBALE"), kept},
                   {QStringLiteral("PMO_TAILLE"), QStringLiteral("B")}};
    db::Transaction tx(c);
    if (existing) {
        row.insert(QStringLiteral("CODE_PTM"), m_codePtm);
        c.exec(QStringLiteral("UPDATE T_PT_MESURE SET PMO_CODE = :PMO_CODE,PMO_LIBELLE = :PMO_LIBELLE,"
                              "CODE_OUVRAGE = :CODE_OUVRAGE,TYPE_OUVRAGE = :TYPE_OUVRAGE,"
                              "TYPE_OUVRAGE_LOC = :TYPE_OUVRAGE_LOC,PMO_COMMENTAIRE = :PMO_COMMENTAIRE,"
                              "PMO_LOC_GLOBALE = :PMO_LOC_GLOBALE,PMO_TAILLE = :PMO_TAILLE WHERE (CODE_PTM = :CODE_PTM)"),
               row);
        saved.codePtm = m_codePtm;
        c.exec(QStringLiteral("DELETE FROM J_PMO_PARAM WHERE (CODE_PTM = :CODE_PTM)"),
               {{QStringLiteral("CODE_PTM"), m_codePtm}});
    } else {
        saved.codePtm = int(db::toInteger(
            c.scalar(QStringLiteral("INSERT INTO T_PT_MESURE (PMO_CODE,PMO_LIBELLE,CODE_OUVRAGE,TYPE_OUVRAGE,"
                                    "TYPE_OUVRAGE_LOC,PMO_COMMENTAIRE,PMO_LOC_GLOBALE,PMO_TAILLE) VALUES (:PMO_CODE,"
                                    ":PMO_LIBELLE,:CODE_OUVRAGE,:TYPE_OUVRAGE,:TYPE_OUVRAGE_LOC,:PMO_COMMENTAIRE,"
                                    ":PMO_LOC_GLOBALE,:PMO_TAILLE) RETURNING CODE_PTM"),
                     row)));
    }
    // The parameters shown, then those the dictionary does not know, as
    // they were.
    QStringList codes;
    for (const plant::ParameterRow& p : m_selection.chosen())
        codes.append(p.code);
    codes += unknownParameters();
    for (const QString& param : codes)
        c.exec(QStringLiteral("INSERT INTO J_PMO_PARAM (CODE_PTM,CODE_PARAM,ETAT) VALUES (:CODE_PTM,:CODE_PARAM,:ETAT)"),
               {{QStringLiteral("CODE_PTM"), saved.codePtm},
                {QStringLiteral("CODE_PARAM"), param},
                {QStringLiteral("ETAT"), m_etat.value(param)}});
    qint64 deleted = 0;
    if (existing)
        deleted = c.exec(QStringLiteral("DELETE FROM T_MESURES_STEP WHERE (CODE_PTM = :CODE_PTM1) AND (CODE_PARAM NOT IN"
                                        " (SELECT DISTINCT CODE_PARAM FROM J_PMO_PARAM WHERE (CODE_PTM = :CODE_PTM2)))"),
                         {{QStringLiteral("CODE_PTM1"), saved.codePtm}, {QStringLiteral("CODE_PTM2"), saved.codePtm}});
    tx.commit();
    saved.doCalcul = networkPhysicalDoCalcul(existing, deleted, m_paramDeleted);
    m_codePtm = saved.codePtm;
    m_oldLocalisation = kept;
    code = typedCode.toUpper();
    label = typedLabel;
    comment = typedComment;
    m_paramDeleted = false;
    return saved;
}

} // namespace quendal::entry
