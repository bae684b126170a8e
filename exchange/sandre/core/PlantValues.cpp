// The characteristic values, events and comments of a works element: what
// plants and collection systems share (the elements as read, the checks of
// a value, the staging of events and comments), and a plant's own values:
// sludge and by-product quantities to P_VLC, reuse volumes to P_REUT.

#include "exchange/sandre/core/ImportReaders.h"
#include "exchange/sandre/core/ImportRun.h"
#include "exchange/sandre/core/PlantReader.h"

namespace quendal::sandre {

// Walks the children once, so a repeated child overwrites the one before it. The date and the
// value are both kept even when they are unusable: DATE_DEBUT stays empty when the date is absent
// or unreadable, and VAL_CARACT is set only when the text reads as a number. Callers must check
// DATE_DEBUT and refused before they use VAL_CARACT.
ValueRead readValueElement(const FctNames& names, const xml::Element& value)
{
    ValueRead v;
    QString valueText; // the last ValeurCaracteristique, empty when none
    for (xml::Element child = value.firstChild(); child; child = child.nextSibling()) {
        if (names.is(child, "DateFinPeriodeReference")) {
            // The raw text is kept so that a date GetDate cannot read can still be logged as it
            // was written.
            v.dateText = GetValue(child);
            v.DATE_DEBUT = GetDate(v.dateText);
        } else if (names.is(child, "PeriodeCalcul")) {
            v.PERIODE = GetValue(child);
        } else if (names.is(child, "Parametre")) {
            names.readChild(child, "CdParametre", v.CODE_PARAM);
        } else if (names.is(child, "Support")) {
            names.readChild(child, "CdSupport", v.support);
        } else if (names.is(child, "Destination")) {
            names.readChild(child, "TypeOuvrageAval", v.TYPE_OUVRAGE_AVAL);
            names.readChild(child, "CdOuvrageAval", v.CODE_OUVRAGE_AVAL);
        } else if (names.is(child, "ValeurCaracteristique")) {
            valueText = GetValue(child);
        }
    }
    // The element is there for its value: without one it gives no 0.
    const QString element = QStringLiteral("ValeurCaracteristique");
    const FileNumber n = readFileNumber(valueText);
    // Each of the four kinds is handled. For example, an absent ValeurCaracteristique leaves
    // valueText empty, so the kind is Empty and the value is refused as Absent. In that case
    // VAL_CARACT keeps its default and must not be used.
    switch (n.kind) {
    case FileNumber::Number:
        v.VAL_CARACT = n.value;
        break;
    case FileNumber::Empty:
        v.refused = RefusedNumber{element, valueText, RefusedNumber::Absent};
        break;
    case FileNumber::Unreadable:
        v.refused = RefusedNumber{element, valueText, RefusedNumber::Unreadable};
        break;
    case FileNumber::NonFinite:
        v.refused = RefusedNumber{element, valueText, RefusedNumber::NonFinite};
        break;
    }
    return v;
}

// The checks run in a fixed order: the date, then the number, then the nature of the support. Each
// failure writes one log line and returns nullopt. The date check must come first because the
// refused-number line formats DATE_DEBUT.
std::optional<QString> valueNature(ImportRun& run, const ValueRead& v, const QString& work)
{
    if (!v.DATE_DEBUT) {
        run.WriteLog(
            unreadableDate(v.dateText, work, QStringLiteral("Valeur caractéristique, Paramètre : %1").arg(v.CODE_PARAM)));
        return std::nullopt;
    }
    if (v.refused) {
        run.WriteLog(refusedNumberLine(*v.refused, work,
                                       QStringLiteral("Valeur caractéristique, Paramètre : %1, Date : %2")
                                           .arg(v.CODE_PARAM, importDate(v.DATE_DEBUT))));
        return std::nullopt;
    }
    const std::optional<QString> nature = run.lookups.nature(v.support);
    if (!nature) {
        run.WriteLog(QStringLiteral("Nature du flux inconnu (%1), le %2, pour m'ouvrage %3, pour le paramètre %4.")
                         .arg(v.support, importDate(v.DATE_DEBUT), work, v.CODE_PARAM));
        return std::nullopt;
    }
    // A support that the lookups know but map to an empty nature skips the value without writing a
    // log line.
    if (nature->isEmpty())
        return std::nullopt;
    return nature;
}

// Returns true, and logs, only for a by-product nature whose PERIODE is exactly "365". Any other
// period, and any nature that is not a by-product, passes.
bool refusedByProductYear(ImportRun& run, const ValueRead& v, const QString& NATURE_FLUX, const QString& work)
{
    if (!isByProductNature(NATURE_FLUX) || v.PERIODE != QLatin1String("365"))
        return false;
    run.WriteLog(QStringLiteral("La période 365 pour un sous-produit n'est pas autorisée (Date : %1, Ouvrage : %2, "
                                "Nature : %3).")
                     .arg(importDate(v.DATE_DEBUT), work, NATURE_FLUX));
    return true;
}

// Worked example: CODE_PARAM "1099" with 2500 kg gives 2500 / 1000 = 2.5 t. Every other code is
// divided by 1 and so stays as it is.
double valueDivisor(const QString& CODE_PARAM)
{
    // Dry matter and mass come in kg, and are kept in t.
    return CODE_PARAM == QLatin1String("1099") || CODE_PARAM == QLatin1String("1799") ? 1000 : 1;
}

// Follows the same pattern as readValueElement. DATE_EV stays empty when the date is absent or
// unreadable, and dateText keeps the written form for the log.
EventRead readEventElement(const FctNames& names, const xml::Element& event)
{
    EventRead e;
    for (xml::Element child = event.firstChild(); child; child = child.nextSibling()) {
        if (names.is(child, "DateEvenOuvrageAssainissement")) {
            e.dateText = GetValue(child);
            e.DATE_EV = GetDate(e.dateText);
        } else if (names.is(child, "TypeEvenOuvrageAssainissement")) {
            e.TYPE_EV = GetValue(child);
        } else if (names.is(child, "DsEvenOuvrageAssainissement")) {
            e.COM_EV = GetValue(child);
        } else if (names.is(child, "Finalite")) {
            e.FINALITE = GetValue(child);
        }
    }
    return e;
}

void stageEvent(ImportRun& run, StagingBatch& evenements, StagingBatch& commentaires, const EventRead& e,
                const QString& work, const QString& kind, bool checkTwins)
{
    // Without a day an event cannot be keyed or stored, so it is dropped once the log line is
    // written.
    if (!e.DATE_EV) {
        run.WriteLog(unreadableDate(e.dateText, work, QStringLiteral("Evénement de type %1").arg(e.TYPE_EV)));
        return;
    }
    const QString day = importDate(e.DATE_EV);
    // A type 5 event becomes a comment whose start and end are both the event's day. It is never
    // checked for twins.
    if (e.TYPE_EV == QLatin1String("5")) {
        // An information: a comment over its one day.
        run.WriteLog(QStringLiteral("Evénement de type 5 (Information) importé comme commentaire (Ouvrage %1,Date : "
                                    "%2,Finalité : %3)")
                         .arg(work, day, e.FINALITE));
        commentaires.append(
            {work, kind, optionalDay(e.DATE_EV), optionalDay(e.DATE_EV), optionalText(e.COM_EV), e.FINALITE});
        return;
    }
    // The key joins work, kind, ISO day, type and finality. For example, two events of type 1 on
    // 2020-03-01 with the same finality give the same key.
    const QString key = stagingKey({work, kind, e.DATE_EV->toString(Qt::ISODate), e.TYPE_EV, e.FINALITE});
    // Twins are looked for only when checkTwins is set. A twin is logged and only the first one is
    // kept.
    if (checkTwins && evenements.pending(key)) {
        run.WriteLog(
            QStringLiteral("Evénement en doublon (Ouvrage : %1, Date : %2, Finalité : %3).").arg(work, day, e.FINALITE));
        return;
    }
    evenements.append({work, kind, optionalDay(e.DATE_EV), e.TYPE_EV, optionalText(e.COM_EV), e.FINALITE}, key);
}

// Unlike values and events, dates that are missing or unreadable are not logged here. They stay
// empty and reach the row through optionalDay.
CommentRead readCommentElement(const FctNames& names, const xml::Element& comment)
{
    CommentRead c;
    for (xml::Element child = comment.firstChild(); child; child = child.nextSibling()) {
        if (names.is(child, "DateDebPeriode"))
            c.DATE_DEBUT = GetDate(GetValue(child));
        else if (names.is(child, "DateFinPeriode"))
            c.DATE_FIN = GetDate(GetValue(child));
        else if (names.is(child, "Finalite"))
            c.FINALITE = GetValue(child);
        else if (names.is(child, "Commentaires"))
            c.COMMENTAIRE = GetValue(child);
    }
    return c;
}

// Appends with no key and no check, so identical comments are all staged.
void stageComment(StagingBatch& commentaires, const CommentRead& c, const QString& work, const QString& kind)
{
    commentaires.append(
        {work, kind, optionalDay(c.DATE_DEBUT), optionalDay(c.DATE_FIN), optionalText(c.COMMENTAIRE), c.FINALITE});
}

// ------------------------------------------------------------------ plants

void PlantReader::readValue(const xml::Element& value)
{
    const ValueRead v = readValueElement(m_names, value);
    // From here on, DATE_DEBUT is set and VAL_CARACT is a number, because valueNature returns a
    // nature only after both checks have passed.
    const std::optional<QString> nature = valueNature(m_run, v, S_ID);
    if (!nature)
        return;
    const QString& NATURE_FLUX = *nature;

    // Reuse rows are keyed by year and downstream type only. When several values fall in the same
    // year, the first is kept and the later ones are dropped without a log line.
    if (NATURE_FLUX == QLatin1String("7")) {
        // Treated water reused: a yearly volume, never divided.
        const int ANNEE = v.DATE_DEBUT->year();
        const QString key = stagingKey({S_ID, v.TYPE_OUVRAGE_AVAL, QString::number(ANNEE)});
        if (m_batches.reut.pending(key))
            return;
        m_batches.reut.append(
            {S_ID, QStringLiteral("STEP"), QStringLiteral("3"), v.TYPE_OUVRAGE_AVAL, ANNEE, v.VAL_CARACT}, key);
        return;
    }

    // The by-product period check runs only after the reuse branch, so nature 7 never reaches it.
    if (refusedByProductYear(m_run, v, NATURE_FLUX, S_ID))
        return;
    // The downstream code is cut to its first 12 characters in both the key and the row. Two codes
    // that differ only after that point therefore collide, and the second is dropped.
    const QString aval = v.CODE_OUVRAGE_AVAL.left(12);
    const QString key = stagingKey({S_ID, v.TYPE_OUVRAGE_AVAL, aval, NATURE_FLUX, v.CODE_PARAM,
                                    v.DATE_DEBUT->toString(Qt::ISODate), v.PERIODE});
    // A twin value is dropped silently, whereas a twin event is logged.
    if (m_batches.vlc.pending(key))
        return;
    m_batches.vlc.append({QStringLiteral("4"), S_ID, v.TYPE_OUVRAGE_AVAL, aval, NATURE_FLUX, v.CODE_PARAM,
                          optionalDay(v.DATE_DEBUT), v.VAL_CARACT / valueDivisor(v.CODE_PARAM), 0.0, v.PERIODE},
                         key);
}

void PlantReader::readEvent(const xml::Element& event)
{
    // For a plant, events are checked for twins only when the run is forced.
    stageEvent(m_run, m_batches.evenements, m_batches.commentaires, readEventElement(m_names, event), S_ID,
               QStringLiteral("3"), m_run.Forced);
}

void PlantReader::readComment(const xml::Element& comment)
{
    // Plant comments are staged under kind "3", the same kind that plant events use.
    stageComment(m_batches.commentaires, readCommentElement(m_names, comment), S_ID, QStringLiteral("3"));
}

} // namespace quendal::sandre
