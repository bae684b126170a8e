/*
 * Reads a SANDRE exchange document into staging batches, one works element at a time. DocumentWalk
 * decides which elements the stream opens and which it hands over whole; the lookups are loaded at
 * the root's start, and each plant or collection system gets a fresh PlantReader or SystemReader.
 * Each reader receives the works element's children, every measurement point's start, children and
 * end, and finally finish(). For a plant, finish() stages the owner and operator, writes its
 * batches in a fixed order, checks the commune and then inserts the works row alone. The shared
 * helpers give the staging column lists and stage organisations without duplicates per work.
 */
#include "exchange/sandre/core/PlantReader.h"

#include "exchange/sandre/core/ImportReaders.h"
#include "exchange/sandre/core/ImportRun.h"
#include "exchange/sandre/core/SystemReader.h"
#include "platform/db/Connection.h"
#include "platform/xml/ElementStream.h"

#include <QHash>

#include <memory>

namespace quendal::sandre {

QStringList stagingColumns(const QString& table)
{
    // Built once, on first call; an unknown table returns an empty list, QHash::value's default.
    // Each list's order is the order in which the writers push a row's values.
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
    // These eight columns follow the P_MESURES_STEP list for plants only, matching the last values
    // readAnalysis pushes.
    return QString::fromLatin1("DUREEPRLVT,PRELEVEUR,CONFORMPRLVT,ACCREPRLVT,DHRECHANT,DHPRLVT,AGREANA,INCERTANA")
        .split(QLatin1Char(','));
}

void readOrganisation(const FctNames& names, const xml::Element& element, QString& code, QString& name,
                      QString& scheme)
{
    // Fields are written only when their element is present, so the caller's values otherwise stay
    // as they were; a repeated element overwrites the earlier one.
    for (xml::Element c = element.firstChild(); c; c = c.nextSibling()) {
        if (names.is(c, "CdIntervenant")) {
            code = GetValue(c);
            // Without a schemeAgencyID attribute the scheme is "SI".
            scheme = GetValue(c.attribute("schemeAgencyID").value_or(QStringLiteral("SI")));
        } else if (names.is(c, "NomIntervenant")) {
            name = GetValue(c);
        }
    }
}

void stageOrganisation(StagingBatch& intervenants, const QString& work, const QString& code, const QString& name,
                       const QString& scheme)
{
    // Only an empty code is skipped; callers that want blank codes skipped test that themselves.
    if (code.isEmpty())
        return;
    const QString key = stagingKey({code, work});
    // The first row for a code and work keeps its name and scheme. Example: operator "123" named
    // N1, then owner "123" named N2: only N1 is staged.
    if (intervenants.pending(key))
        return;
    intervenants.append({code, work, name, scheme.left(2)}, key);
}

// The measurements' columns come from the caller: 23 for a collection system, 31 for a plant.
// `run` is captured by reference, so the run must outlive the batches.
WorkBatches::WorkBatches(ImportRun& run, const QStringList& mesuresColumns)
    : mesures(run, QStringLiteral("P_MESURES_STEP"), mesuresColumns)
    , intervenants(run, QStringLiteral("P_INTERVENANT"), stagingColumns(QStringLiteral("P_INTERVENANT")))
    , points(run, QStringLiteral("P_PT_MESURE"), stagingColumns(QStringLiteral("P_PT_MESURE")))
    , evenements(run, QStringLiteral("P_EVENEMENT"), stagingColumns(QStringLiteral("P_EVENEMENT")))
    , commentaires(run, QStringLiteral("P_COMMENTAIRE"), stagingColumns(QStringLiteral("P_COMMENTAIRE")))
    , vlc(run, QStringLiteral("P_VLC"), stagingColumns(QStringLiteral("P_VLC")))
{
    // Twins of analyses are searched in the file's key set: an analysis the
    // table refused was not staged, a later twin may be.
    mesures.searchTwins(false);
    // Once the table refuses an analysis, its key leaves the file's set, so a later twin in the
    // file is no longer dropped.
    mesures.onRefused = [&run](const QString& key) { run.analysisKeys.remove(key); };
}

void WorkBatches::flushShared()
{
    // Written in this fixed order: measurements, organisations, points, events, comments,
    // characteristic values.
    for (StagingBatch* batch : {&mesures, &intervenants, &points, &evenements, &commentaires, &vlc})
        batch->flush();
}

void stageWorksRow(ImportRun& run, const WorksRow& row)
{
    // The name is cut to 59 characters; a failure is reported with the table's message instead of
    // stopping the import.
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
    // The reuse volumes of a plant are written after every shared batch.
    reut.flush();
}

void WorkElementReader::read(const xml::Element& ouvrage)
{
    // The names are taken from the works element, the same source PlantReader's constructor uses.
    const FctNames names(ouvrage);
    for (xml::Element c = ouvrage.firstChild(); c; c = c.nextSibling()) {
        // The tree path makes the same calls the stream does for an open point: beginPoint, each
        // child, then endPoint.
        if (names.is(c, "PointMesure"))
            readPoint(c);
        else
            child(c);
    }
    finish();
}

void WorkElementReader::readPoint(const xml::Element& point)
{
    beginPoint(point);
    for (xml::Element c = point.firstChild(); c; c = c.nextSibling())
        pointChild(c);
    endPoint();
}

// Members are built in declaration order: run, names, then the batches, which need the run.
PlantReader::PlantReader(ImportRun& run, const xml::Element& ouvrage)
    : m_run(run)
    , m_names(ouvrage)
    , m_batches(run)
{
}

void PlantReader::child(const xml::Element& child)
{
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

void PlantReader::finish()
{
    // The operator first: an owner with the operator's code is not staged
    // again, and the operator's name is kept.
    stageOrganisation(EXPLOITANT, EX_NOM, EX_TYPE);
    // The owner comes after the operator, so an owner sharing the operator's code is not staged
    // again.
    stageOrganisation(MOUVRAGE, MO_NOM, MO_TYPE);
    // Organisations are staged before the flush so that they are written with this plant's
    // batches.
    m_batches.flushAll();

    // The commune is checked only after the batches are written and just before the works row that
    // uses it.
    checkCommune();
    // A plant's row uses the types "3" and "4" and has no agglomeration code or name.
    stageWorksRow(m_run, {S_ID, QStringLiteral("3"), QStringLiteral("4"), S_NOM, S_C_INSEE, EXPLOITANT, MOUVRAGE,
                          QString(), QString()});
}

void PlantReader::checkCommune()
{
    const QVariant found = m_run.connection().scalar(
        QStringLiteral("SELECT NUMERO FROM L_COMMUNES WHERE (NUMERO = :NUMERO)"), {{QStringLiteral("NUMERO"), S_C_INSEE}});
    // A null result means no L_COMMUNES row has this number.
    if (!found.isNull())
        return;
    m_run.inform(QStringLiteral("La commune %1 n'existe pas, elle sera remplacée par '00000'").arg(S_C_INSEE));
    // An unknown commune is staged as "00000", the same value used when the file gives none.
    S_C_INSEE = QStringLiteral("00000");
}

void ReadOuvrageDepollution(ImportRun& run, const xml::Element& Ouvrage)
{
    PlantReader(run, Ouvrage).read(Ouvrage);
}

namespace {

// The walk of the FctAssain root: the Scenario whole, each plant and
// collection system open, with their measurement points open, everything
// else in them whole; any other child of the root is passed over.
class DocumentWalk {
public:
    explicit DocumentWalk(ImportRun& run)
        : m_run(run)
    {
    }

    xml::ElementStream::Take choose(const xml::ElementStream::Tag& tag) const
    {
        using Take = xml::ElementStream::Take;
        // A root other than FctAssain is skipped whole, so nothing in such a document is read.
        if (tag.depth == 0)
            return tag.localName == "FctAssain" ? Take::Open : Take::Skip;
        // The parent, the root or a works element, is in the root's
        // namespace.
        const bool ours = tag.parent.inNamespace(tag.namespaceUri);
        if (tag.depth == 1) {
            if (ours && (tag.localName == "OuvrageDepollution" || tag.localName == "SystemeCollecte"))
                return Take::Open;
            // Of the root's own children, Scenario is read whole and anything other than a works
            // element is skipped.
            return ours && tag.localName == "Scenario" ? Take::Whole : Take::Skip;
        }
        if (tag.depth == 2 && ours && tag.localName == "PointMesure")
            return Take::Open;
        // Every other element is handed over whole: a works element's children other than an open
        // PointMesure, and a point's children.
        return Take::Whole;
    }

    void start(const xml::Element& element, int depth)
    {
        if (depth == 0) {
            // Loaded before any works element opens, so point locations, parameters and substances
            // can be looked up.
            m_run.lookups.load(m_run.connection());
        } else if (depth == 1) {
            // The chooser opens only these two names at depth 1, so anything else here is a
            // SystemeCollecte.
            if (element.hasLocalName("OuvrageDepollution"))
                m_work = std::make_unique<PlantReader>(m_run, element);
            else
                m_work = std::make_unique<SystemReader>(m_run, element);
        } else {
            // Depth 2 opens only for PointMesure, so this is a point start of the current works
            // reader.
            m_work->beginPoint(element);
        }
    }

    void whole(const xml::Element& element, int depth)
    {
        // Whole elements at depth 1 can only be a Scenario, by choose().
        if (depth == 1)
            ReadScenario(m_run, element);
        else if (depth == 2)
            m_work->child(element);
        else
            m_work->pointChild(element);
    }

    void end(int depth)
    {
        if (depth == 1) {
            m_work->finish();
            // Dropping the reader after finish() gives the next works element fresh values and
            // batches.
            m_work.reset();
        } else if (depth == 2) {
            m_work->endPoint();
        }
    }

private:
    ImportRun& m_run;
    std::unique_ptr<WorkElementReader> m_work;
};

} // namespace

void ReadDocument(ImportRun& run, xml::ElementStream& stream)
{
    DocumentWalk walk(run);
    // The chooser captures `walk` by reference; `walk` outlives the loop that drives the stream.
    stream.setChooser([&walk](const xml::ElementStream::Tag& tag) { return walk.choose(tag); });
    while (stream.next()) {
        switch (stream.event()) {
        case xml::ElementStream::Event::Start: walk.start(stream.element(), stream.depth()); break;
        case xml::ElementStream::Event::Whole: walk.whole(stream.element(), stream.depth()); break;
        case xml::ElementStream::Event::End: walk.end(stream.depth()); break;
        }
    }
}

void ReadDocument(ImportRun& run, const xml::Document& document)
{
    xml::ElementStream stream = xml::ElementStream::over(document);
    // A parsed document goes through the same stream and walk, so both overloads read alike.
    ReadDocument(run, stream);
}

QString unreadableDate(const QString& text, const QString& work, const QString& what)
{
    // Same shape as the refused-number lines: the text as written, then the work and the place.
    return QStringLiteral("Date illisible (%1) : donnée ignorée (Ouvrage : %2, %3).").arg(text, work, what);
}

} // namespace quendal::sandre
