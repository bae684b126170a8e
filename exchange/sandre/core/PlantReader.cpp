#include "exchange/sandre/core/PlantReader.h"

#include "exchange/sandre/core/ImportReaders.h"
#include "exchange/sandre/core/ImportRun.h"
#include "exchange/sandre/core/ImportSteps.h"
#include "platform/db/Connection.h"

namespace quendal::sandre {

namespace {

QStringList columns(const char* list)
{
    return QString::fromLatin1(list).split(QLatin1Char(','));
}

} // namespace

PlantBatches::PlantBatches(ImportRun& run)
    : mesures(run, QStringLiteral("P_MESURES_STEP"),
              columns("DATE_MESURE,FINALITE,CODE_PARAM,VALEUR,CODE_REM,PMO_CODE,CODE_OUVRAGE,TYPE_OUVR_LOC,CODE_U,"
                      "F_ANALYSEE,METHODE,QUALIF,STATUT,ACCREANA,COMANA,DHANALYSE,INSITUANALYSE,LABORATOIRE,LDANA,"
                      "LQANA,LSANA,PRODUCTEUR,SUPPORT,DUREEPRLVT,PRELEVEUR,CONFORMPRLVT,ACCREPRLVT,DHRECHANT,"
                      "DHPRLVT,AGREANA,INCERTANA"))
    , intervenants(run, QStringLiteral("P_INTERVENANT"), columns("NUMERO_ORG,S_ID,NOM,TYPE_CODE"))
    , points(run, QStringLiteral("P_PT_MESURE"),
             columns("PMO_CODE,CODE_OUVRAGE,TYPE_OUVRAGE_LOC,PMO_COMMENTAIRE,PMO_LOC_GLOBALE,PMO_LIBELLE"))
    , evenements(run, QStringLiteral("P_EVENEMENT"),
                 columns("CODE_OUVR,TYPE_OUVRAGE_LOC,DATE_EV,TYPE_EV,COM_EV,FINALITE"))
    , commentaires(run, QStringLiteral("P_COMMENTAIRE"),
                   columns("CODE_OUVRAGE,TYPE_OUVRAGE_LOC,DATE_DEBUT,DATE_FIN,COMMENTAIRE,FINALITE"))
    , vlc(run, QStringLiteral("P_VLC"),
          columns("TYPE_OUVRAGE_AMONT,CODE_OUVRAGE_AMONT,TYPE_OUVRAGE_AVAL,CODE_OUVRAGE_AVAL,NATURE_FLUX,CODE_PARAM,"
                  "DATE_DEBUT,VAL_CARACT,PROPORTION,PERIODE"))
    , reut(run, QStringLiteral("P_REUT"), columns("S_ID,TYPE_OUVRAGE,TYPE_OUVRAGE_LOC,TYPE_REUT,ANNEE,VALEUR_REUT"))
{
    // An analysis the table refused was not staged: a later twin may be.
    mesures.onRefused = [&run](const QString& key) { run.analysisKeys.remove(key); };
}

void PlantBatches::flushAll()
{
    for (StagingBatch* batch : {&mesures, &intervenants, &points, &evenements, &commentaires, &vlc, &reut})
        batch->flush();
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
            readOrganisation(child, MOUVRAGE, MO_NOM, MO_TYPE);
        } else if (m_names.is(child, "Exploitant")) {
            readOrganisation(child, EXPLOITANT, EX_NOM, EX_TYPE);
        }
    }

    // The operator first: an owner with the operator's code is not staged
    // again, and the operator's name is kept.
    stageOrganisation(EXPLOITANT, EX_NOM, EX_TYPE);
    stageOrganisation(MOUVRAGE, MO_NOM, MO_TYPE);
    m_batches.flushAll();

    checkCommune();
    const db::Params row = {
        {QStringLiteral("S_ID"), S_ID},
        {QStringLiteral("TYPE_OUVR_1"), QStringLiteral("3")},
        {QStringLiteral("TYPE_OUVR_2"), QStringLiteral("4")},
        {QStringLiteral("S_NOM"), S_NOM.left(59)},
        {QStringLiteral("S_C_INSEE"), S_C_INSEE},
        {QStringLiteral("CODE_EX"), EXPLOITANT},
        {QStringLiteral("CODE_MO"), MOUVRAGE},
        {QStringLiteral("SY_CD_AGGLO"), QString()},
        {QStringLiteral("SY_LB_AGGLO"), QString()},
    };
    insertAlone(m_run,
                QStringLiteral("INSERT INTO P_ODP_SCL (S_ID,TYPE_OUVR_1,TYPE_OUVR_2,S_NOM,S_C_INSEE,CODE_EX,CODE_MO,"
                               "SY_CD_AGGLO,SY_LB_AGGLO) VALUES (:S_ID,:TYPE_OUVR_1,:TYPE_OUVR_2,:S_NOM,:S_C_INSEE,"
                               ":CODE_EX,:CODE_MO,:SY_CD_AGGLO,:SY_LB_AGGLO)"),
                row, QStringLiteral("Erreur dans la table P_ODP_SCL (%1)"));
}

void PlantReader::readOrganisation(const xml::Element& element, QString& code, QString& name, QString& scheme) const
{
    for (xml::Element c = element.firstChild(); c; c = c.nextSibling()) {
        if (m_names.is(c, "CdIntervenant")) {
            code = GetValue(c);
            scheme = GetValue(c.attribute("schemeAgencyID").value_or(QStringLiteral("SI")));
        } else if (m_names.is(c, "NomIntervenant")) {
            name = GetValue(c);
        }
    }
}

void PlantReader::stageOrganisation(const QString& code, const QString& name, const QString& scheme)
{
    if (code.isEmpty())
        return;
    const QString key = stagingKey({code, S_ID});
    if (m_batches.intervenants.pending(key))
        return;
    m_batches.intervenants.append({code, S_ID, name, scheme.left(2)}, key);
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
        else if (names.is(child, "SystemeCollecte") && importSteps().ReadSystemeCollecte)
            importSteps().ReadSystemeCollecte(run, child);
    }
}

QString unreadableDate(const QString& text, const QString& work, const QString& what)
{
    return QStringLiteral("Date illisible (%1) : donnée ignorée (Ouvrage : %2, %3).").arg(text, work, what);
}

} // namespace quendal::sandre
