#include "entry/core/PhysicalPoint.h"

#include "plant/core/MeasurementPoints.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QSet>

#include <algorithm>

namespace quendal::entry {

namespace {

const QString kStep = QStringLiteral("STEP");
const QString kPlantLoc = QStringLiteral("3");

} // namespace

QString physicalLocalisationSql()
{
    return QStringLiteral("SELECT CODE,LIBELLE,CATEGORIE,DEFINITION FROM L_TYPE_LOCPT WHERE (TYPE_OUVRAGE = 3)"
                          " AND (CATEGORIE = 'P') ORDER BY CODE");
}

WaterSludgeState waterSludgeState(const QString& localisation)
{
    static const QStringList water{"2", "2V", "2C", "2H", "2R", "2P", "2G", "2S", "2M"};
    WaterSludgeState s;
    s.waterPreset = water.contains(localisation);
    s.sludgeOrder = !s.waterPreset;
    s.sludgePreset = localisation == QLatin1String("2B") || localisation == QLatin1String("2Q");
    return s;
}

QString PhysicalPoint::refusalMessage(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None: return QString();
    case Refusal::NoCode: return QStringLiteral("Veuillez saisir un code pour le point de mesure");
    case Refusal::CodeExists: return QStringLiteral("Ce code existe déjà");
    case Refusal::NoLabel: return QStringLiteral("Veuillez saisir un libellé pour le point de mesure");
    case Refusal::NoParameter: return QStringLiteral("Il n'y a aucun paramètre à mesurer");
    case Refusal::TooMany: return QStringLiteral("Veuillez sélectionner au plus 150 paramètres");
    }
    return QString();
}

void PhysicalPoint::load(db::Connection& c, const QString& step, int codePtm)
{
    m_step = step;
    m_codePtm = codePtm;
    m_paramDeleted = false;
    m_sludgeOrder = false;
    code.clear();
    label.clear();
    comment.clear();
    m_oldLocalisation.clear();

    m_department = db::toText(c.scalar(QStringLiteral("SELECT DEP FROM T_STEP A,L_COMMUNES B WHERE"
                                                      " (A.S_C_INSEE = B.NUMERO) AND (A.S_ID = :S_ID)"),
                                       {{QStringLiteral("S_ID"), step}}));

    // The general parameters of the plant's other points.
    m_typeG.clear();
    {
        db::Query q(c, QStringLiteral("SELECT DISTINCT A.CODE FROM L_PARAM_AS A,J_PMO_PARAM B,T_PT_MESURE C WHERE"
                                      " (A.CODE = B.CODE_PARAM) AND (B.CODE_PTM = C.CODE_PTM) AND (A.TYPE_PARAM = 'G')"
                                      " AND (C.CODE_OUVRAGE = :S_ID) AND (C.TYPE_OUVRAGE = 'STEP')"
                                      " AND (C.TYPE_OUVRAGE_LOC = '3') AND (B.CODE_PTM <> :CODE_PTM) ORDER BY A.CODE"));
        q.bind({{QStringLiteral("S_ID"), step}, {QStringLiteral("CODE_PTM"), codePtm}});
        q.open();
        for (q.first(); !q.eof(); q.next())
            m_typeG.append(q[QStringLiteral("CODE")].toString());
    }

    // The dictionary, with the rank of each parameter in the water and the
    // sludge order of the available list.
    m_dictionary.clear();
    m_waterRank.clear();
    m_sludgeRank.clear();
    QSet<QString> offerable;
    {
        db::Query q(c, QStringLiteral(
                           "SELECT CODE,LIB_LONG,STATUT,FREQUENT,FREQUENTB,SUBSTANCES,S971,S972,S973,S974,SUBENTREE,"
                           "SUBSORTIE,FAMILLE,TYPE_PARAM,(STATUT <> 'Gelé') IS TRUE AS OFFERT,"
                           "ROW_NUMBER() OVER (ORDER BY FREQUENT,LIB_LONG,CODE) AS RANG_EAU,"
                           "ROW_NUMBER() OVER (ORDER BY FREQUENTB,LIB_LONG,CODE) AS RANG_BOUE"
                           " FROM L_PARAM_AS ORDER BY LIB_LONG,CODE"));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            plant::ParameterRow p;
            p.code = q[QStringLiteral("CODE")].toString();
            p.name = q[QStringLiteral("LIB_LONG")].toString();
            p.statut = q[QStringLiteral("STATUT")].toString();
            p.frequent = q[QStringLiteral("FREQUENT")].toString();
            p.frequentSludge = q[QStringLiteral("FREQUENTB")].toString();
            p.substances = q[QStringLiteral("SUBSTANCES")].toString();
            for (int i = 0; i < 4; ++i)
                p.overseas[i] = q[QStringLiteral("S97%1").arg(i + 1)].toString();
            p.inlet = q[QStringLiteral("SUBENTREE")].toString();
            p.outlet = q[QStringLiteral("SUBSORTIE")].toString();
            p.family = q[QStringLiteral("FAMILLE")].toString();
            p.typeParam = q[QStringLiteral("TYPE_PARAM")].toString();
            m_waterRank.insert(p.code, q[QStringLiteral("RANG_EAU")].toInt());
            m_sludgeRank.insert(p.code, q[QStringLiteral("RANG_BOUE")].toInt());
            if (q[QStringLiteral("OFFERT")].toBool() && !m_typeG.contains(p.code))
                offerable.insert(p.code);
            m_dictionary.append(p);
        }
    }
    m_candidates.clear();
    for (const plant::ParameterRow& p : m_dictionary)
        if (offerable.contains(p.code))
            m_candidates.append(p);
    m_selection.setRows(m_dictionary, m_candidates);
    orderCandidates();

    // The parameters measured.
    m_etat.clear();
    QSet<QString> chosenCodes;
    {
        db::Query q(c, QStringLiteral("SELECT CODE_PARAM,ETAT FROM J_PMO_PARAM WHERE (CODE_PTM = :CODE_PTM)"));
        q.bind(QStringLiteral("CODE_PTM"), codePtm);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const QString param = q[QStringLiteral("CODE_PARAM")].toString();
            chosenCodes.insert(param);
            m_etat.insert(param, q[QStringLiteral("ETAT")].toString());
        }
    }
    m_selection.setChosen(chosenCodes);

    if (codePtm != 0) {
        db::Query q(c, QStringLiteral("SELECT PMO_CODE,PMO_LIBELLE,PMO_COMMENTAIRE,PMO_LOC_GLOBALE FROM T_PT_MESURE"
                                      " WHERE (CODE_PTM = :CODE_PTM) AND (CODE_OUVRAGE = :S_ID)"
                                      " AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3')"));
        q.bind({{QStringLiteral("CODE_PTM"), codePtm}, {QStringLiteral("S_ID"), step}});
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
        db::Query q(c, physicalLocalisationSql());
        q.open();
        for (q.first(); !q.eof(); q.next())
            m_localisations.append({q[QStringLiteral("CODE")].toString(), q[QStringLiteral("LIBELLE")].toString()});
    }
    if (codePtm == 0)
        code = plant::firstFreePointCode(plant::physicalPointCodes(c, step, true));
}

void PhysicalPoint::orderCandidates()
{
    const QHash<QString, int>& rank = m_sludgeOrder ? m_sludgeRank : m_waterRank;
    QList<plant::ParameterRow> ordered = m_candidates;
    std::stable_sort(ordered.begin(), ordered.end(), [&](const plant::ParameterRow& a, const plant::ParameterRow& b) {
        return rank.value(a.code) < rank.value(b.code);
    });
    m_selection.setCandidates(ordered);
}

void PhysicalPoint::setSludgeOrder(bool sludge)
{
    m_sludgeOrder = sludge;
    orderCandidates();
}

void PhysicalPoint::forgetRemoved()
{
    for (auto it = m_etat.begin(); it != m_etat.end();) {
        if (m_selection.chosenCodes().contains(it.key()))
            ++it;
        else
            it = m_etat.erase(it);
    }
}

int PhysicalPoint::add(const QStringList& codes)
{
    return m_selection.add(codes);
}

int PhysicalPoint::remove(const QStringList& codes)
{
    m_paramDeleted = true;
    const int n = m_selection.remove(codes);
    forgetRemoved();
    return n;
}

int PhysicalPoint::addAll()
{
    return m_selection.addAll();
}

int PhysicalPoint::removeAll()
{
    m_paramDeleted = true;
    // Every parameter goes, those the dictionary does not know too.
    const int n = int(m_selection.chosenCodes().size());
    m_selection.setChosen({});
    forgetRemoved();
    return n;
}

int PhysicalPoint::presetWater()
{
    // The list is replaced; this emptying alone does not count as taking
    // parameters off.
    if (!m_selection.chosen().isEmpty()) {
        m_selection.setChosen({});
        forgetRemoved();
    }
    return m_selection.addWhere([](const plant::ParameterRow& p) { return !p.frequent.startsWith(QLatin1Char('Z')); });
}

int PhysicalPoint::presetSludge()
{
    if (!m_selection.chosen().isEmpty()) {
        m_selection.setChosen({});
        forgetRemoved();
    }
    return m_selection.addWhere(
        [](const plant::ParameterRow& p) { return !p.frequentSludge.startsWith(QLatin1Char('Z')); });
}

int PhysicalPoint::presetCampaign(bool inlet)
{
    return m_selection.addCampaign(m_department, inlet);
}

int PhysicalPoint::addFamily(const QString& item)
{
    return m_selection.addFamily(item);
}

bool PhysicalPoint::PMOCodeExist(db::Connection& c, const QString& typedCode) const
{
    return !c.scalar(QStringLiteral("SELECT PMO_CODE FROM T_PT_MESURE WHERE (CODE_OUVRAGE = :S_ID)"
                                    " AND (CODE_PTM <> :CODE_PTM) AND (PMO_CODE = :PMO_CODE)"
                                    " AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3') LIMIT 1"),
                     {{QStringLiteral("S_ID"), m_step},
                      {QStringLiteral("CODE_PTM"), m_codePtm},
                      {QStringLiteral("PMO_CODE"), typedCode}})
                .isNull();
}

PhysicalPoint::Refusal PhysicalPoint::check(db::Connection& c, const QString& typedCode,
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

namespace {

QStringList codesOf(const QList<plant::ParameterRow>& rows)
{
    QStringList codes;
    for (const plant::ParameterRow& p : rows)
        codes.append(p.code);
    return codes;
}

} // namespace

bool PhysicalPoint::removedParametersHaveMeasurements(db::Connection& c) const
{
    if (m_codePtm == 0)
        return false;
    return db::toInteger(c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_MESURES_STEP WHERE (CODE_PTM = :CODE_PTM)"
                                                 " AND (CODE_PARAM <> ALL(:CODES))"),
                                  {{QStringLiteral("CODE_PTM"), m_codePtm},
                                   {QStringLiteral("CODES"), codesOf(m_selection.chosen())}}))
        != 0;
}

PhysicalPoint::Saved PhysicalPoint::save(db::Connection& c, const QString& typedCode, const QString& typedLabel,
                                         const QString& typedComment, const QString& localisation)
{
    Saved saved;
    const bool existing = m_codePtm != 0;
    db::Params row{{QStringLiteral("PMO_CODE"), typedCode.toUpper()},
                   {QStringLiteral("PMO_LIBELLE"), typedLabel},
                   {QStringLiteral("CODE_OUVRAGE"), m_step},
                   {QStringLiteral("TYPE_OUVRAGE"), kStep},
                   {QStringLiteral("TYPE_OUVRAGE_LOC"), kPlantLoc},
                   {QStringLiteral("PMO_COMMENTAIRE"), typedComment},
                   {QStringLiteral("PMO_LOC_GLOBALE"), localisation},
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
    } else {
        saved.codePtm = int(db::toInteger(
            c.scalar(QStringLiteral("INSERT INTO T_PT_MESURE (PMO_CODE,PMO_LIBELLE,CODE_OUVRAGE,TYPE_OUVRAGE,"
                                    "TYPE_OUVRAGE_LOC,PMO_COMMENTAIRE,PMO_LOC_GLOBALE,PMO_TAILLE) VALUES (:PMO_CODE,"
                                    ":PMO_LIBELLE,:CODE_OUVRAGE,:TYPE_OUVRAGE,:TYPE_OUVRAGE_LOC,:PMO_COMMENTAIRE,"
                                    ":PMO_LOC_GLOBALE,:PMO_TAILLE) RETURNING CODE_PTM"),
                     row)));
    }
    const db::Params key{{QStringLiteral("CODE_PTM"), saved.codePtm}};
    if (existing) {
        c.exec(QStringLiteral("DELETE FROM J_PMO_PARAM WHERE (CODE_PTM = :CODE_PTM)"), key);
        if (localisation != m_oldLocalisation) {
            saved.doCalcul = true;
            // The measurements take the support and the fraction of the new
            // localisation; the general localisation "2" keeps their fractions.
            db::Query loc(c, QStringLiteral("SELECT SUPPORT,F_ANALYSEE FROM L_TYPE_LOCPT WHERE (CODE = :CODE)"));
            loc.bind(QStringLiteral("CODE"), localisation);
            loc.open();
            loc.first();
            const QString support = loc.isEmpty() ? QString() : loc[QStringLiteral("SUPPORT")].toString();
            const QString fraction = loc.isEmpty() ? QString() : loc[QStringLiteral("F_ANALYSEE")].toString();
            // A localisation without a support or a fraction (the sludge
            // ones) leaves the measurements theirs, rather than an empty key.
            if (!support.isEmpty())
                c.exec(QStringLiteral("UPDATE T_MESURES_STEP SET SUPPORT = :SUPPORT WHERE (CODE_PTM = :CODE_PTM)"),
                       {{QStringLiteral("SUPPORT"), support}, {QStringLiteral("CODE_PTM"), saved.codePtm}});
            if (localisation != QLatin1String("2") && !fraction.isEmpty())
                c.exec(QStringLiteral("UPDATE T_MESURES_STEP SET F_ANALYSEE = :F_ANALYSEE WHERE (CODE_PTM = :CODE_PTM)"),
                       {{QStringLiteral("F_ANALYSEE"), fraction}, {QStringLiteral("CODE_PTM"), saved.codePtm}});
        }
    }
    for (const plant::ParameterRow& p : m_selection.chosen())
        c.exec(QStringLiteral("INSERT INTO J_PMO_PARAM (CODE_PTM,CODE_PARAM,ETAT) VALUES (:CODE_PTM,:CODE_PARAM,:ETAT)"),
               {{QStringLiteral("CODE_PTM"), saved.codePtm},
                {QStringLiteral("CODE_PARAM"), p.code},
                {QStringLiteral("ETAT"), m_etat.value(p.code, QStringLiteral("N"))}});
    if (existing) {
        // The measurements of the parameters taken off go.
        const qint64 deleted =
            c.exec(QStringLiteral("DELETE FROM T_MESURES_STEP WHERE (CODE_PTM = :CODE_PTM1) AND (CODE_PARAM NOT IN"
                                  " (SELECT DISTINCT CODE_PARAM FROM J_PMO_PARAM WHERE (CODE_PTM = :CODE_PTM2)))"),
                   {{QStringLiteral("CODE_PTM1"), saved.codePtm}, {QStringLiteral("CODE_PTM2"), saved.codePtm}});
        if (deleted > 0 || m_paramDeleted)
            saved.doCalcul = true;
    }
    tx.commit();
    m_codePtm = saved.codePtm;
    m_oldLocalisation = localisation;
    code = typedCode.toUpper();
    label = typedLabel;
    comment = typedComment;
    m_paramDeleted = false;
    return saved;
}

} // namespace quendal::entry
