// The characteristic values, events and comments of a plant element: sludge
// and by-product quantities to P_VLC, reuse volumes to P_REUT, events to
// P_EVENEMENT (information events, type "5", to P_COMMENTAIRE) and comments
// to P_COMMENTAIRE.

#include "exchange/sandre/core/ImportReaders.h"
#include "exchange/sandre/core/ImportRun.h"
#include "exchange/sandre/core/PlantReader.h"

namespace quendal::sandre {

void PlantReader::readValue(const xml::Element& value)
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

    if (!DATE_DEBUT) {
        m_run.WriteLog(unreadableDate(dateText, S_ID, QStringLiteral("Valeur caractéristique, Paramètre : %1").arg(CODE_PARAM)));
        return;
    }
    const std::optional<QString> nature = m_run.lookups.nature(support);
    if (!nature) {
        m_run.WriteLog(QStringLiteral("Nature du flux inconnu (%1), le %2, pour m'ouvrage %3, pour le paramètre %4.")
                           .arg(support, importDate(DATE_DEBUT), S_ID, CODE_PARAM));
        return;
    }
    const QString NATURE_FLUX = *nature;
    if (NATURE_FLUX.isEmpty())
        return;

    if (NATURE_FLUX == QLatin1String("7")) {
        // Treated water reused: a yearly volume, never divided.
        const int ANNEE = DATE_DEBUT->year();
        const QString key = stagingKey({S_ID, TYPE_OUVRAGE_AVAL, QString::number(ANNEE)});
        if (m_batches.reut.pending(key))
            return;
        m_batches.reut.append({S_ID, QStringLiteral("STEP"), QStringLiteral("3"), TYPE_OUVRAGE_AVAL, ANNEE, VAL_CARACT},
                              key);
        return;
    }

    const double COEF = CODE_PARAM == QLatin1String("1099") || CODE_PARAM == QLatin1String("1799") ? 1000 : 1;
    if (isByProductNature(NATURE_FLUX) && PERIODE == QLatin1String("365")) {
        m_run.WriteLog(QStringLiteral("La période 365 pour un sous-produit n'est pas autorisée (Date : %1, Ouvrage : "
                                      "%2, Nature : %3).")
                           .arg(importDate(DATE_DEBUT), S_ID, NATURE_FLUX));
        return;
    }
    const QString aval = CODE_OUVRAGE_AVAL.left(12);
    const QString key = stagingKey({S_ID, TYPE_OUVRAGE_AVAL, aval, NATURE_FLUX, CODE_PARAM,
                                    DATE_DEBUT->toString(Qt::ISODate), PERIODE});
    if (m_batches.vlc.pending(key))
        return;
    m_batches.vlc.append({QStringLiteral("4"), S_ID, TYPE_OUVRAGE_AVAL, aval, NATURE_FLUX, CODE_PARAM,
                          optionalDay(DATE_DEBUT), VAL_CARACT / COEF, 0.0, PERIODE},
                         key);
}

void PlantReader::readEvent(const xml::Element& event)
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

    if (!DATE_EV) {
        m_run.WriteLog(unreadableDate(dateText, S_ID, QStringLiteral("Evénement de type %1").arg(TYPE_EV)));
        return;
    }
    const QString day = importDate(DATE_EV);
    if (TYPE_EV == QLatin1String("5")) {
        // An information: a comment over its one day.
        m_run.WriteLog(QStringLiteral("Evénement de type 5 (Information) importé comme commentaire (Ouvrage %1,Date : "
                                      "%2,Finalité : %3)")
                           .arg(S_ID, day, FINALITE));
        m_batches.commentaires.append(
            {S_ID, QStringLiteral("3"), optionalDay(DATE_EV), optionalDay(DATE_EV), optionalText(COM_EV), FINALITE});
        return;
    }
    const QString key = stagingKey({S_ID, QStringLiteral("3"), DATE_EV->toString(Qt::ISODate), TYPE_EV, FINALITE});
    if (m_run.Forced && m_batches.evenements.pending(key)) {
        m_run.WriteLog(QStringLiteral("Evénement en doublon (Ouvrage : %1, Date : %2, Finalité : %3).")
                           .arg(S_ID, day, FINALITE));
        return;
    }
    m_batches.evenements.append(
        {S_ID, QStringLiteral("3"), optionalDay(DATE_EV), TYPE_EV, optionalText(COM_EV), FINALITE}, key);
}

void PlantReader::readComment(const xml::Element& comment)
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
    m_batches.commentaires.append(
        {S_ID, QStringLiteral("3"), optionalDay(DATE_DEBUT), optionalDay(DATE_FIN), optionalText(COMMENTAIRE), FINALITE});
}

} // namespace quendal::sandre
