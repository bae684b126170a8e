/*
 * Edits a plant's physical point. load() reads the department, the general parameters of the
 * plant's other points, the dictionary with a water and a sludge rank per parameter, and the
 * point's stored rows. The moves and presets change only the selection. save() writes the point,
 * moves its measurements to the new support and fraction when the localisation changed, writes the
 * parameters and deletes measurements of removed ones, all in one transaction. The available list
 * is m_candidates re-sorted by the current rank, so setSludgeOrder only re-sorts.
 */
#include "entry/core/PhysicalPoint.h"

#include "plant/core/MeasurementPoints.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QSet>

#include <algorithm>

namespace quendal::entry {

QString physicalLocalisationSql()
{
    return QStringLiteral("SELECT CODE,LIBELLE,CATEGORIE,DEFINITION FROM L_TYPE_LOCPT WHERE (TYPE_OUVRAGE = 3)"
                          " AND (CATEGORIE = 'P') ORDER BY CODE");
}

WaterSludgeState waterSludgeState(const QString& localisation)
{
    static const QStringList water{"2", "2V", "2C", "2H", "2R", "2P", "2G", "2S", "2M"};
    WaterSludgeState s;
    // "2" gives water order and the water preset; "2B" gives sludge order and the sludge preset;
    // an empty or unlisted localisation gives sludge order and no preset.
    s.waterPreset = water.contains(localisation);
    s.sludgeOrder = !s.waterPreset;
    s.sludgePreset = localisation == QLatin1String("2B") || localisation == QLatin1String("2Q");
    return s;
}

void PhysicalPoint::load(db::Connection& c, const QString& step, int codePtm)
{
    reset(step, codePtm);
    m_work = FormulaWork::plant(step);
    // Each load starts in water order, which orderCandidates below uses until setSludgeOrder
    // changes it.
    m_sludgeOrder = false;

    m_department = db::toText(c.scalar(QStringLiteral("SELECT DEP FROM T_STEP A,L_COMMUNES B WHERE"
                                                      " (A.S_C_INSEE = B.NUMERO) AND (A.S_ID = :S_ID)"),
                                       {{QStringLiteral("S_ID"), step}}));

    // The general parameters of the plant's other points.
    m_typeG.clear();
    {
        // Only points of the plant's localisation type 3 count, and the point itself is left out,
        // so its own general parameters stay offerable.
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
        // Both ranks come from ROW_NUMBER over the whole table, so they are distinct. A NULL
        // STATUT makes OFFERT false, as a frozen one does.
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
            // A parameter is offered only when it is not frozen and is not a general parameter of
            // another point; it joins the dictionary either way.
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

    readStored(c, physicalLocalisationSql());
    // The editor has always written a stored ETAT back as text (NULL as an
    // empty one).
    for (QVariant& etat : m_etat)
        etat = db::toText(etat);
    if (codePtm == 0)
        code = plant::firstFreePointCode(plant::physicalPointCodes(c, step, true));
}

void PhysicalPoint::orderCandidates()
{
    const QHash<QString, int>& rank = m_sludgeOrder ? m_sludgeRank : m_waterRank;
    // Sorting a copy keeps m_candidates by name, so each switch between water and sludge order
    // starts from the same list. Every candidate has a rank, since both hashes cover the whole
    // dictionary.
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
    clearForPreset(true);
    return m_selection.addWhere([](const plant::ParameterRow& p) { return !p.frequent.startsWith(QLatin1Char('Z')); });
}

int PhysicalPoint::presetSludge()
{
    clearForPreset(true);
    return m_selection.addWhere(
        [](const plant::ParameterRow& p) { return !p.frequentSludge.startsWith(QLatin1Char('Z')); });
}

int PhysicalPoint::presetCampaign(bool inlet)
{
    // Only adds, so m_paramDeleted is left as it is.
    return m_selection.addCampaign(m_department, inlet);
}

int PhysicalPoint::addFamily(const QString& item)
{
    return m_selection.addFamily(item);
}

bool PhysicalPoint::removedParametersHaveMeasurements(db::Connection& c) const
{
    // A new point has no stored row to count.
    if (m_codePtm == 0)
        return false;
    // "<> ALL" over an empty array holds for every row, so with nothing chosen every measurement
    // of the point counts. With A and B chosen, one measurement of C makes it true.
    return db::toInteger(c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_MESURES_STEP WHERE (CODE_PTM = :CODE_PTM)"
                                                 " AND (CODE_PARAM <> ALL(:CODES))"),
                                  {{QStringLiteral("CODE_PTM"), m_codePtm},
                                   {QStringLiteral("CODES"), chosenCodeList()}}))
        != 0;
}

PhysicalPoint::Saved PhysicalPoint::save(db::Connection& c, const QString& typedCode, const QString& typedLabel,
                                         const QString& typedComment, const QString& localisation)
{
    Saved saved;
    const bool existing = m_codePtm != 0;
    db::Transaction tx(c);
    saved.codePtm = writePoint(c, typedCode, typedLabel, typedComment, localisation);
    // Compared with the localisation loaded; a new point never enters this branch.
    if (existing && localisation != m_oldLocalisation) {
        saved.doCalcul = true;
        // The measurements take the support and the fraction of the new
        // localisation; the general localisation "2" keeps their fractions.
        db::Query loc(c, QStringLiteral("SELECT SUPPORT,F_ANALYSEE FROM L_TYPE_LOCPT WHERE (CODE = :CODE)"));
        loc.bind(QStringLiteral("CODE"), localisation);
        loc.open();
        // An unknown code returns no row; isEmpty then yields an empty support and fraction, so
        // neither UPDATE runs.
        loc.first();
        const QString support = loc.isEmpty() ? QString() : loc[QStringLiteral("SUPPORT")].toString();
        const QString fraction = loc.isEmpty() ? QString() : loc[QStringLiteral("F_ANALYSEE")].toString();
        // A localisation without a support or a fraction (the sludge
        // ones) leaves the measurements theirs, rather than an empty key.
        if (!support.isEmpty())
            c.exec(QStringLiteral("UPDATE T_MESURES_STEP SET SUPPORT = :SUPPORT WHERE (CODE_PTM = :CODE_PTM)"),
                   {{QStringLiteral("SUPPORT"), support}, {QStringLiteral("CODE_PTM"), saved.codePtm}});
        // Moving to "2" can update the support but never the fraction.
        if (localisation != QLatin1String("2") && !fraction.isEmpty())
            c.exec(QStringLiteral("UPDATE T_MESURES_STEP SET F_ANALYSEE = :F_ANALYSEE WHERE (CODE_PTM = :CODE_PTM)"),
                   {{QStringLiteral("F_ANALYSEE"), fraction}, {QStringLiteral("CODE_PTM"), saved.codePtm}});
    }
    writeParameters(c, saved.codePtm, chosenCodeList(), QStringLiteral("N"));
    // The measurements of the parameters taken off go.
    if (existing && (deleteRemovedMeasurements(c, saved.codePtm) > 0 || m_paramDeleted))
        saved.doCalcul = true;
    tx.commit();
    // Runs only once the commit is done, so a raise leaves the remembered point values untouched.
    keepSaved(saved.codePtm, typedCode, typedLabel, typedComment, localisation);
    return saved;
}

} // namespace quendal::entry
