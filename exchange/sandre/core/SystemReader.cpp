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
    : mesures(run, QStringLiteral("P_MESURES_STEP"), stagingColumns(QStringLiteral("P_MESURES_STEP")))
    , intervenants(run, QStringLiteral("P_INTERVENANT"), stagingColumns(QStringLiteral("P_INTERVENANT")))
    , points(run, QStringLiteral("P_PT_MESURE"), stagingColumns(QStringLiteral("P_PT_MESURE")))
    , evenements(run, QStringLiteral("P_EVENEMENT"), stagingColumns(QStringLiteral("P_EVENEMENT")))
    , commentaires(run, QStringLiteral("P_COMMENTAIRE"), stagingColumns(QStringLiteral("P_COMMENTAIRE")))
    , vlc(run, QStringLiteral("P_VLC"), stagingColumns(QStringLiteral("P_VLC")))
    , evtPtm(run, QStringLiteral("P_EVT_PTM"), stagingColumns(QStringLiteral("P_EVT_PTM")))
{
    // An analysis the table refused was not staged: a later twin may be.
    mesures.onRefused = [&run](const QString& key) { run.analysisKeys.remove(key); };
}

void SystemBatches::flushAll()
{
    for (StagingBatch* batch : {&mesures, &intervenants, &points, &evenements, &commentaires, &vlc, &evtPtm})
        batch->flush();
}

SystemReader::SystemReader(ImportRun& run, const xml::Element& ouvrage)
    : m_run(run)
    , m_ouvrage(ouvrage)
    , m_names(ouvrage)
    , m_batches(run)
{
}

bool SystemReader::known() const
{
    return m_run.lookups.hasCollectionSystem(SY_SANDRE);
}

void SystemReader::read()
{
    for (xml::Element child = m_ouvrage.firstChild(); child; child = child.nextSibling()) {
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
    m_batches.flushAll();

    // The works row, whether the system is known or not: the transfer tells
    // of an unknown one.
    const db::Params row = {
        {QStringLiteral("S_ID"), SY_SANDRE},
        {QStringLiteral("TYPE_OUVR_1"), kSystem},
        {QStringLiteral("TYPE_OUVR_2"), kUpstream},
        {QStringLiteral("S_NOM"), SY_LIBELLE.left(59)},
        {QStringLiteral("S_C_INSEE"), QString()},
        {QStringLiteral("CODE_EX"), QString()},
        {QStringLiteral("CODE_MO"), QString()},
        {QStringLiteral("SY_CD_AGGLO"), SY_CD_AGGLO},
        {QStringLiteral("SY_LB_AGGLO"), SY_LB_AGGLO},
    };
    insertAlone(m_run,
                QStringLiteral("INSERT INTO P_ODP_SCL (S_ID,TYPE_OUVR_1,TYPE_OUVR_2,S_NOM,S_C_INSEE,CODE_EX,CODE_MO,"
                               "SY_CD_AGGLO,SY_LB_AGGLO) VALUES (:S_ID,:TYPE_OUVR_1,:TYPE_OUVR_2,:S_NOM,:S_C_INSEE,"
                               ":CODE_EX,:CODE_MO,:SY_CD_AGGLO,:SY_LB_AGGLO)"),
                row, QStringLiteral("Erreur dans la table P_ODP_SCL (%1)"));
}

void SystemReader::readValue(const xml::Element& value)
{
    std::optional<QDate> DATE_DEBUT;
    QString dateText, PERIODE, CODE_PARAM, support, TYPE_OUVRAGE_AVAL;
    QString CODE_OUVRAGE_AVAL = QStringLiteral("000000000000");
    double VAL_CARACT = 0;
    for (xml::Element child = value.firstChild(); child; child = child.nextSibling()) {
        if (m_names.is(child, "DateFinPeriodeReference")) {
            dateText = GetValue(child);
            DATE_DEBUT = GetDate(dateText);
        } else if (m_names.is(child, "PeriodeCalcul")) {
            PERIODE = GetValue(child);
        } else if (m_names.is(child, "Parametre")) {
            m_names.readChild(child, "CdParametre", CODE_PARAM);
        } else if (m_names.is(child, "Support")) {
            m_names.readChild(child, "CdSupport", support);
        } else if (m_names.is(child, "Destination")) {
            m_names.readChild(child, "TypeOuvrageAval", TYPE_OUVRAGE_AVAL);
            m_names.readChild(child, "CdOuvrageAval", CODE_OUVRAGE_AVAL);
        } else if (m_names.is(child, "ValeurCaracteristique")) {
            VAL_CARACT = GetFloat(GetValue(child), 0);
        }
    }

    if (!known())
        return;
    if (!DATE_DEBUT) {
        m_run.WriteLog(
            unreadableDate(dateText, SY_SANDRE, QStringLiteral("Valeur caractéristique, Paramètre : %1").arg(CODE_PARAM)));
        return;
    }
    const std::optional<QString> nature = m_run.lookups.nature(support);
    if (!nature) {
        m_run.WriteLog(QStringLiteral("Nature du flux inconnu (%1), le %2, pour m'ouvrage %3, pour le paramètre %4.")
                           .arg(support, importDate(DATE_DEBUT), SY_SANDRE, CODE_PARAM));
        return;
    }
    const QString NATURE_FLUX = *nature;
    if (NATURE_FLUX.isEmpty())
        return;

    // Sludge's dry matter and mass come in kg: stored in t.
    const double COEF = CODE_PARAM == QLatin1String("1099") || CODE_PARAM == QLatin1String("1799") ? 1000 : 1;
    if (isByProductNature(NATURE_FLUX) && PERIODE == QLatin1String("365")) {
        m_run.WriteLog(QStringLiteral("La période 365 pour un sous-produit n'est pas autorisée (Date : %1, Ouvrage : "
                                      "%2, Nature : %3).")
                           .arg(importDate(DATE_DEBUT), SY_SANDRE, NATURE_FLUX));
        return;
    }
    // The destination's code as read: one longer than the column is refused
    // by the table alone (and told in the log).
    const QString key = stagingKey({SY_SANDRE, TYPE_OUVRAGE_AVAL, CODE_OUVRAGE_AVAL, NATURE_FLUX, CODE_PARAM,
                                    DATE_DEBUT->toString(Qt::ISODate), PERIODE});
    if (m_batches.vlc.pending(key))
        return;
    m_batches.vlc.append({kUpstream, SY_SANDRE, TYPE_OUVRAGE_AVAL, CODE_OUVRAGE_AVAL, NATURE_FLUX, CODE_PARAM,
                          optionalDay(DATE_DEBUT), VAL_CARACT / COEF, 0.0, PERIODE},
                         key);
}

void SystemReader::readEvent(const xml::Element& event)
{
    std::optional<QDate> DATE_EV;
    QString dateText, TYPE_EV, COM_EV, FINALITE;
    for (xml::Element child = event.firstChild(); child; child = child.nextSibling()) {
        if (m_names.is(child, "DateEvenOuvrageAssainissement")) {
            dateText = GetValue(child);
            DATE_EV = GetDate(dateText);
        } else if (m_names.is(child, "TypeEvenOuvrageAssainissement")) {
            TYPE_EV = GetValue(child);
        } else if (m_names.is(child, "DsEvenOuvrageAssainissement")) {
            COM_EV = GetValue(child);
        } else if (m_names.is(child, "Finalite")) {
            FINALITE = GetValue(child);
        }
    }

    if (!known())
        return;
    if (!DATE_EV) {
        m_run.WriteLog(unreadableDate(dateText, SY_SANDRE, QStringLiteral("Evénement de type %1").arg(TYPE_EV)));
        return;
    }
    const QString day = importDate(DATE_EV);
    if (TYPE_EV == QLatin1String("5")) {
        // An information: a comment over its one day.
        m_run.WriteLog(QStringLiteral("Evénement de type 5 (Information) importé comme commentaire (Ouvrage %1,Date : "
                                      "%2,Finalité : %3)")
                           .arg(SY_SANDRE, day, FINALITE));
        m_batches.commentaires.append(
            {SY_SANDRE, kSystem, optionalDay(DATE_EV), optionalDay(DATE_EV), optionalText(COM_EV), FINALITE});
        return;
    }
    const QString key = stagingKey({SY_SANDRE, kSystem, DATE_EV->toString(Qt::ISODate), TYPE_EV, FINALITE});
    if (m_batches.evenements.pending(key)) {
        m_run.WriteLog(QStringLiteral("Evénement en doublon (Ouvrage : %1, Date : %2, Finalité : %3).")
                           .arg(SY_SANDRE, day, FINALITE));
        return;
    }
    m_batches.evenements.append({SY_SANDRE, kSystem, optionalDay(DATE_EV), TYPE_EV, optionalText(COM_EV), FINALITE},
                                key);
}

void SystemReader::readComment(const xml::Element& comment)
{
    std::optional<QDate> DATE_DEBUT, DATE_FIN;
    QString FINALITE, COMMENTAIRE;
    for (xml::Element child = comment.firstChild(); child; child = child.nextSibling()) {
        if (m_names.is(child, "DateDebPeriode"))
            DATE_DEBUT = GetDate(GetValue(child));
        else if (m_names.is(child, "DateFinPeriode"))
            DATE_FIN = GetDate(GetValue(child));
        else if (m_names.is(child, "Finalite"))
            FINALITE = GetValue(child);
        else if (m_names.is(child, "Commentaires"))
            COMMENTAIRE = GetValue(child);
    }
    if (!known())
        return;
    m_batches.commentaires.append({SY_SANDRE, kSystem, optionalDay(DATE_DEBUT), optionalDay(DATE_FIN),
                                   optionalText(COMMENTAIRE), FINALITE});
}

void ReadSystemeCollecte(ImportRun& run, const xml::Element& Ouvrage)
{
    SystemReader(run, Ouvrage).read();
}

} // namespace quendal::sandre
