#include "exchange/sandre/core/PlantReader.h"

#include "exchange/sandre/core/ImportReaders.h"
#include "exchange/sandre/core/ImportRun.h"
#include "platform/db/Connection.h"

#include <QHash>

namespace quendal::sandre {

QStringList stagingColumns(const QString& table)
{
    static const QHash<QString, QStringList> columns = [] {
        const auto split = [](const char* list) { return QString::fromLatin1(list).split(QLatin1Char(',')); };
        QHash<QString, QStringList> c;
        c.insert(QStringLiteral("P_MESURES_STEP"),
                 split("DATE_MESURE,FINALITE,CODE_PARAM,VALEUR,CODE_REM,PMO_CODE,CODE_OUVRAGE,TYPE_OUVR_LOC,CODE_U,"
                       "F_ANALYSEE,METHODE,QUALIF,STATUT,ACCREANA,COMANA,DHANALYSE,INSITUANALYSE,LABORATOIRE,LDANA,"
                       "LQANA,LSANA,PRODUCTEUR,SUPPORT"));
        c.insert(QStringLiteral("P_INTERVENANT"), split("NUMERO_ORG,S_ID,NOM,TYPE_CODE"));
        c.insert(QStringLiteral("P_PT_MESURE"),
                 split("PMO_CODE,CODE_OUVRAGE,TYPE_OUVRAGE_LOC,PMO_COMMENTAIRE,PMO_LOC_GLOBALE,PMO_LIBELLE"));
        c.insert(QStringLiteral("P_EVENEMENT"), split("CODE_OUVR,TYPE_OUVRAGE_LOC,DATE_EV,TYPE_EV,COM_EV,FINALITE"));
        c.insert(QStringLiteral("P_COMMENTAIRE"),
                 split("CODE_OUVRAGE,TYPE_OUVRAGE_LOC,DATE_DEBUT,DATE_FIN,COMMENTAIRE,FINALITE"));
        c.insert(QStringLiteral("P_VLC"),
                 split("TYPE_OUVRAGE_AMONT,CODE_OUVRAGE_AMONT,TYPE_OUVRAGE_AVAL,CODE_OUVRAGE_AVAL,NATURE_FLUX,"
                       "CODE_PARAM,DATE_DEBUT,VAL_CARACT,PROPORTION,PERIODE"));
        c.insert(QStringLiteral("P_REUT"), split("S_ID,TYPE_OUVRAGE,TYPE_OUVRAGE_LOC,TYPE_REUT,ANNEE,VALEUR_REUT"));
        c.insert(QStringLiteral("P_EVT_PTM"), split("PMO_CODE,S_ID,TYPE_OUVRAGE_LOC,DATE_EV,TYPE_EV,COM_EV,FINALITE"));
        return c;
    }();
    return columns.value(table);
}

QStringList samplingColumns()
{
    return QString::fromLatin1("DUREEPRLVT,PRELEVEUR,CONFORMPRLVT,ACCREPRLVT,DHRECHANT,DHPRLVT,AGREANA,INCERTANA")
        .split(QLatin1Char(','));
}

void readOrganisation(const FctNames& names, const xml::Element& element, QString& code, QString& name,
                      QString& scheme)
{
    for (xml::Element c = element.firstChild(); c; c = c.nextSibling()) {
        if (names.is(c, "CdIntervenant")) {
            code = GetValue(c);
            scheme = GetValue(c.attribute("schemeAgencyID").value_or(QStringLiteral("SI")));
        } else if (names.is(c, "NomIntervenant")) {
            name = GetValue(c);
        }
    }
}

void stageOrganisation(StagingBatch& intervenants, const QString& work, const QString& code, const QString& name,
                       const QString& scheme)
{
    if (code.isEmpty())
        return;
    const QString key = stagingKey({code, work});
    if (intervenants.pending(key))
        return;
    intervenants.append({code, work, name, scheme.left(2)}, key);
}

WorkBatches::WorkBatches(ImportRun& run, const QStringList& mesuresColumns)
    : mesures(run, QStringLiteral("P_MESURES_STEP"), mesuresColumns)
    , intervenants(run, QStringLiteral("P_INTERVENANT"), stagingColumns(QStringLiteral("P_INTERVENANT")))
    , points(run, QStringLiteral("P_PT_MESURE"), stagingColumns(QStringLiteral("P_PT_MESURE")))
    , evenements(run, QStringLiteral("P_EVENEMENT"), stagingColumns(QStringLiteral("P_EVENEMENT")))
    , commentaires(run, QStringLiteral("P_COMMENTAIRE"), stagingColumns(QStringLiteral("P_COMMENTAIRE")))
    , vlc(run, QStringLiteral("P_VLC"), stagingColumns(QStringLiteral("P_VLC")))
{
    // An analysis the table refused was not staged: a later twin may be.
    mesures.onRefused = [&run](const QString& key) { run.analysisKeys.remove(key); };
}

void WorkBatches::flushShared()
{
    for (StagingBatch* batch : {&mesures, &intervenants, &points, &evenements, &commentaires, &vlc})
        batch->flush();
}

void stageWorksRow(ImportRun& run, const WorksRow& row)
{
    insertAlone(run,
                QStringLiteral("INSERT INTO P_ODP_SCL (S_ID,TYPE_OUVR_1,TYPE_OUVR_2,S_NOM,S_C_INSEE,CODE_EX,CODE_MO,"
                               "SY_CD_AGGLO,SY_LB_AGGLO) VALUES (:S_ID,:TYPE_OUVR_1,:TYPE_OUVR_2,:S_NOM,:S_C_INSEE,"
                               ":CODE_EX,:CODE_MO,:SY_CD_AGGLO,:SY_LB_AGGLO)"),
                {
                    {QStringLiteral("S_ID"), row.S_ID},
                    {QStringLiteral("TYPE_OUVR_1"), row.TYPE_OUVR_1},
                    {QStringLiteral("TYPE_OUVR_2"), row.TYPE_OUVR_2},
                    {QStringLiteral("S_NOM"), row.S_NOM.left(59)},
                    {QStringLiteral("S_C_INSEE"), row.S_C_INSEE},
                    {QStringLiteral("CODE_EX"), row.CODE_EX},
                    {QStringLiteral("CODE_MO"), row.CODE_MO},
                    {QStringLiteral("SY_CD_AGGLO"), row.SY_CD_AGGLO},
                    {QStringLiteral("SY_LB_AGGLO"), row.SY_LB_AGGLO},
                },
                QStringLiteral("Erreur dans la table P_ODP_SCL (%1)"));
}

PlantBatches::PlantBatches(ImportRun& run)
    : WorkBatches(run, stagingColumns(QStringLiteral("P_MESURES_STEP")) + samplingColumns())
    , reut(run, QStringLiteral("P_REUT"), stagingColumns(QStringLiteral("P_REUT")))
{
}

void PlantBatches::flushAll()
{
    flushShared();
    reut.flush();
}

PlantReader::PlantReader(ImportRun& run, const xml::Element& ouvrage)
    : m_run(run)
    , m_ouvrage(ouvrage)
    , m_names(ouvrage)
    , m_batches(run)
{
}

void PlantReader::read()
{
    for (xml::Element child = m_ouvrage.firstChild(); child; child = child.nextSibling()) {
        if (m_names.is(child, "CdOuvrageDepollution")) {
            S_ID = GetValue(child);
        } else if (m_names.is(child, "NomOuvrageDepollution")) {
            S_NOM = GetValue(child);
        } else if (m_names.is(child, "Commune")) {
            m_names.readChild(child, "CdCommune", S_C_INSEE);
        } else if (m_names.is(child, "PointMesure")) {
            readPoint(child);
        } else if (m_names.is(child, "EvenOuvrageAssainissement")) {
            readEvent(child);
        } else if (m_names.is(child, "CommentairesGlobaux")) {
            readComment(child);
        } else if (m_names.is(child, "ValeurCaracteristiqueRejet")) {
            readValue(child);
        } else if (m_names.is(child, "MaitreDOuvrage")) {
            readOrganisation(m_names, child, MOUVRAGE, MO_NOM, MO_TYPE);
        } else if (m_names.is(child, "Exploitant")) {
            readOrganisation(m_names, child, EXPLOITANT, EX_NOM, EX_TYPE);
        }
    }

    // The operator first: an owner with the operator's code is not staged
    // again, and the operator's name is kept.
    stageOrganisation(EXPLOITANT, EX_NOM, EX_TYPE);
    stageOrganisation(MOUVRAGE, MO_NOM, MO_TYPE);
    m_batches.flushAll();

    checkCommune();
    stageWorksRow(m_run, {S_ID, QStringLiteral("3"), QStringLiteral("4"), S_NOM, S_C_INSEE, EXPLOITANT, MOUVRAGE,
                          QString(), QString()});
}

void PlantReader::checkCommune()
{
    const QVariant found = m_run.connection().scalar(
        QStringLiteral("SELECT NUMERO FROM L_COMMUNES WHERE (NUMERO = :NUMERO)"), {{QStringLiteral("NUMERO"), S_C_INSEE}});
    if (!found.isNull())
        return;
    m_run.inform(QStringLiteral("La commune %1 n'existe pas, elle sera remplacée par '00000'").arg(S_C_INSEE));
    S_C_INSEE = QStringLiteral("00000");
}

void ReadOuvrageDepollution(ImportRun& run, const xml::Element& Ouvrage)
{
    PlantReader(run, Ouvrage).read();
}

void ReadDocument(ImportRun& run, const xml::Document& document)
{
    const xml::Element root = document.root();
    if (!root || !root.hasLocalName("FctAssain"))
        return;
    run.lookups.load(run.connection());
    const FctNames names(root);
    for (xml::Element child = root.firstChild(); child; child = child.nextSibling()) {
        if (names.is(child, "Scenario"))
            ReadScenario(run, child);
        else if (names.is(child, "OuvrageDepollution"))
            ReadOuvrageDepollution(run, child);
        else if (names.is(child, "SystemeCollecte"))
            ReadSystemeCollecte(run, child);
    }
}

QString unreadableDate(const QString& text, const QString& work, const QString& what)
{
    return QStringLiteral("Date illisible (%1) : donnée ignorée (Ouvrage : %2, %3).").arg(text, work, what);
}

} // namespace quendal::sandre
