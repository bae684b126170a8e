// The frame of a collection-system element, and its characteristic values
// (P_VLC, the system as the upstream work), events (P_EVENEMENT; an
// information, type "5", to P_COMMENTAIRE) and comments (P_COMMENTAIRE).

#include "exchange/sandre/core/SystemReader.h"

#include "exchange/sandre/core/ImportReaders.h"
#include "exchange/sandre/core/ImportRun.h"
#include "exchange/sandre/core/PlantReader.h"

namespace quendal::sandre {

namespace {

const QString kSystem = QStringLiteral("2");   // the system as a located work
const QString kUpstream = QStringLiteral("3"); // the system as the upstream work of a flow

} // namespace

SystemBatches::SystemBatches(ImportRun& run)
    : WorkBatches(run, stagingColumns(QStringLiteral("P_MESURES_STEP")))
    , evtPtm(run, QStringLiteral("P_EVT_PTM"), stagingColumns(QStringLiteral("P_EVT_PTM")))
{
}

void SystemBatches::flushAll()
{
    flushShared();
    evtPtm.flush();
}

SystemReader::SystemReader(ImportRun& run, const xml::Element& ouvrage)
    : m_run(run)
    , m_names(ouvrage)
    , m_batches(run)
{
}

bool SystemReader::known() const
{
    return m_run.lookups.hasCollectionSystem(SY_SANDRE);
}

void SystemReader::child(const xml::Element& child)
{
    if (m_names.is(child, "CdSystemeCollecte")) {
        SY_SANDRE = GetValue(child);
    } else if (m_names.is(child, "LbSystemeCollecte")) {
        SY_LIBELLE = GetValue(child);
    } else if (m_names.is(child, "AgglomerationAssainissement")) {
        m_names.readChild(child, "CdAgglomerationAssainissement", SY_CD_AGGLO);
        m_names.readChild(child, "NomAgglomerationAssainissement", SY_LB_AGGLO);
    } else if (m_names.is(child, "PointMesure")) {
        readPoint(child);
    } else if (m_names.is(child, "EvenOuvrageAssainissement")) {
        readEvent(child);
    } else if (m_names.is(child, "CommentairesGlobaux")) {
        readComment(child);
    } else if (m_names.is(child, "ValeurCaracteristiqueRejet")) {
        readValue(child);
    }
}

void SystemReader::finish()
{
    m_batches.flushAll();

    // The works row, whether the system is known or not: the transfer tells
    // of an unknown one.
    stageWorksRow(m_run, {SY_SANDRE, kSystem, kUpstream, SY_LIBELLE, QString(), QString(), QString(), SY_CD_AGGLO,
                          SY_LB_AGGLO});
}

void SystemReader::readValue(const xml::Element& value)
{
    const ValueRead v = readValueElement(m_names, value);
    if (!known())
        return;
    const std::optional<QString> nature = valueNature(m_run, v, SY_SANDRE);
    if (!nature || refusedByProductYear(m_run, v, *nature, SY_SANDRE))
        return;
    const QString& NATURE_FLUX = *nature;
    // The destination's code as read: one longer than the column is refused
    // by the table alone (and told in the log).
    const QString key = stagingKey({SY_SANDRE, v.TYPE_OUVRAGE_AVAL, v.CODE_OUVRAGE_AVAL, NATURE_FLUX, v.CODE_PARAM,
                                    v.DATE_DEBUT->toString(Qt::ISODate), v.PERIODE});
    if (m_batches.vlc.pending(key))
        return;
    m_batches.vlc.append({kUpstream, SY_SANDRE, v.TYPE_OUVRAGE_AVAL, v.CODE_OUVRAGE_AVAL, NATURE_FLUX, v.CODE_PARAM,
                          optionalDay(v.DATE_DEBUT), v.VAL_CARACT / valueDivisor(v.CODE_PARAM), 0.0, v.PERIODE},
                         key);
}

void SystemReader::readEvent(const xml::Element& event)
{
    const EventRead e = readEventElement(m_names, event);
    if (known())
        stageEvent(m_run, m_batches.evenements, m_batches.commentaires, e, SY_SANDRE, kSystem, true);
}

void SystemReader::readComment(const xml::Element& comment)
{
    const CommentRead c = readCommentElement(m_names, comment);
    if (known())
        stageComment(m_batches.commentaires, c, SY_SANDRE, kSystem);
}

void ReadSystemeCollecte(ImportRun& run, const xml::Element& Ouvrage)
{
    SystemReader(run, Ouvrage).read(Ouvrage);
}

} // namespace quendal::sandre
