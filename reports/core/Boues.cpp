/*
 * Types a plant's or a collection system's sludge and by-product tables into a text report.
 * sludgeWork resolves the work's code, upstream type and name. DaySpan turns a year or a month
 * into a range of timestamps that, together with the work, fills the four placeholders of
 * kWorkAndSpan in every query. The count helpers feed the data checks, and the two table writers
 * type rows at the bookmarks "Tableau_1" and "Tableau_2". sludgeReport builds a ReportSpec whose
 * callbacks share one work, looked up on first use.
 */
#include "reports/core/Boues.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/core/FrenchFormat.h"

#include <cmath>
#include <memory>

namespace quendal::reports {

namespace {

// Every date cell of both tables is typed with this format.
const QString kDateFormat = QStringLiteral("DD/MM/YYYY");

// The work's rows of a span, as every query of the sludge reports selects
// them (B: T_CONNEXION; A: the source table, whose DATE_DEBUT is a timestamp).
const QString kWorkAndSpan = QStringLiteral(
    "(B.CODE_OUVRAGE_AMONT = :CODE_OUVRAGE_AMONT) AND (B.TYPE_OUVRAGE_AMONT = :TYPE_OUVRAGE_AMONT)"
    " AND (A.DATE_DEBUT >= :DEBUT) AND (A.DATE_DEBUT < :FIN)");

// Every count binds span.params(work), so its SQL must contain kWorkAndSpan's four placeholders.
int count(const QString& sql, const SludgeWork& work, const DaySpan& span)
{
    return int(dataConnection().scalar(sql, span.params(work)).toLongLong());
}

// The value of one by-product characteristic of a connection and a date; 0
// when there is none or it is NULL. Several periods of one date: the first
// in the order of their codes.
double GetVAL_CARACT(qint64 CODE_CONNEXION, const QDateTime& DATE_DEBUT, const QString& CODE_PARAM)
{
    // ORDER BY PERIODE followed by reading only the first row keeps the period with the lowest
    // code.
    db::Query q(dataConnection(), QStringLiteral("SELECT VAL_CARACT FROM T_SOUS_PRODUITS WHERE (CODE_PARAM = :CODE_PARAM)"
                                                 " AND (CODE_CONNEXION = :CODE_CONNEXION) AND (DATE_DEBUT = :DATE_DEBUT)"
                                                 " ORDER BY PERIODE"));
    q.bind(QStringLiteral("CODE_PARAM"), CODE_PARAM);
    q.bind(QStringLiteral("CODE_CONNEXION"), CODE_CONNEXION);
    q.bind(QStringLiteral("DATE_DEBUT"), DATE_DEBUT);
    q.open();
    if (q.isEmpty())
        return 0;
    q.first();
    return q[QStringLiteral("VAL_CARACT")].toDouble();
}

// The destination type's and the flow nature's labels of a connection;
// empty texts when the lists do not have them.
void GetNatureAndDest(qint64 CODE_CONNEXION, QString& DEST, QString& FLUX)
{
    // The inner joins yield no row when the destination type or the flow nature is missing from
    // its list, and both labels then stay empty. LIMIT 1 keeps one row, since a connection's
    // labels are the same on each of its by-product rows.
    db::Query q(dataConnection(), QStringLiteral(
                                      "SELECT C.LIBELLE AS DEST,D.LIBELLE AS FLUX FROM T_SOUS_PRODUITS A,T_CONNEXION B,"
                                      "L_TYPE_OUVR_VLC C,L_TYPE_FLUX D WHERE (A.CODE_CONNEXION = B.CODE_CONNEXION)"
                                      " AND (B.TYPE_OUVRAGE_AVAL = C.CODE_TYPE_OUVRAGE) AND (B.NATURE_FLUX = D.CODE_FLUX)"
                                      " AND (B.CODE_CONNEXION = :CODE_CONNEXION) LIMIT 1"));
    q.bind(QStringLiteral("CODE_CONNEXION"), CODE_CONNEXION);
    q.open();
    // Clearing the outputs first matters because typeByProductTable reuses DEST and FLUX for every
    // row; otherwise a previous row's labels could carry over.
    DEST.clear();
    FLUX.clear();
    if (q.isEmpty())
        return;
    q.first();
    DEST = q[QStringLiteral("DEST")].toString();
    FLUX = q[QStringLiteral("FLUX")].toString();
}

void typeText(TextDoc& doc, const QString& text)
{
    WordWriteString(doc, text, -1, true);
}

void typeTwoDecimals(TextDoc& doc, double value)
{
    WordWriteDouble(doc, value, true, 2, -1, true);
}

std::optional<QDate> dayOf(const db::Field& f)
{
    // A NULL DATE_DEBUT becomes no date instead of a converted null. Otherwise only the day is
    // kept and the time of day is dropped.
    if (f.isNull())
        return std::nullopt;
    return f.toDateTime().date();
}

} // namespace

QString workAndSpan()
{
    return kWorkAndSpan;
}

SludgeWork sludgeWork(const QString& TYPE_OUVRAGE, const QString& step)
{
    SludgeWork work;
    // Only "S" means a plant; any other kind is read as the plant's collection system, from the
    // same T_STEP row.
    work.plant = TYPE_OUVRAGE == QLatin1String("S");
    db::Query q(dataConnection(), work.plant ? QStringLiteral("SELECT S_NOM FROM T_STEP WHERE (S_ID = :S_ID)")
                                             : QStringLiteral("SELECT SY_SANDRE,SY_LIBELLE FROM T_STEP WHERE (S_ID = :S_ID)"));
    q.bind(QStringLiteral("S_ID"), step);
    q.open();
    const bool found = !q.isEmpty();
    if (found)
        q.first();
    // A missing T_STEP row leaves a plant with step as its code and an empty name, and leaves a
    // system with both its code and its name empty.
    if (work.plant) {
        work.CODE_OUVRAGE = step;
        // This value is matched against B.TYPE_OUVRAGE_AMONT in kWorkAndSpan: "4" for the plant
        // itself, "3" for its collection system.
        work.TYPE_OUVRAGE_AMONT = QStringLiteral("4");
        work.S_NOM = found ? q[QStringLiteral("S_NOM")].toString() : QString();
    } else {
        work.CODE_OUVRAGE = found ? q[QStringLiteral("SY_SANDRE")].toString() : QString();
        work.TYPE_OUVRAGE_AMONT = QStringLiteral("3");
        work.S_NOM = found ? q[QStringLiteral("SY_LIBELLE")].toString() : QString();
    }
    return work;
}

DaySpan DaySpan::year(int Annee)
{
    return {QDate(Annee, 1, 1), QDate(Annee, 12, 31)};
}

DaySpan DaySpan::month(int Annee, int Mois)
{
    const QDate first(Annee, Mois, 1);
    // Example: Mois 2, Annee 2024 gives first = 2024-02-01; addMonths(1) gives 2024-03-01, and
    // addDays(-1) gives last = 2024-02-29.
    return {first, first.addMonths(1).addDays(-1)};
}

db::Params DaySpan::params(const SludgeWork& work) const
{
    return {{QStringLiteral("CODE_OUVRAGE_AMONT"), work.CODE_OUVRAGE},
            {QStringLiteral("TYPE_OUVRAGE_AMONT"), work.TYPE_OUVRAGE_AMONT},
            {QStringLiteral("DEBUT"), db::naiveDateTime(first)},
            {QStringLiteral("FIN"), db::naiveDateTime(last.addDays(1))}};
}

int countSludge(const SludgeWork& work, const DaySpan& span, bool datedOnly)
{
    // %1 puts the PERIODE '1' filter in front of the join condition only when datedOnly is set, so
    // the count then matches the rows typeSludgeTable can list.
    return count(QStringLiteral("SELECT COUNT(*) AS NB FROM T_DEST_BOUES A,T_CONNEXION B WHERE %1"
                                "(A.CODE_CONNEXION = B.CODE_CONNEXION) AND ")
                         .arg(datedOnly ? QStringLiteral("(A.PERIODE = '1') AND ") : QString())
                     + kWorkAndSpan,
                 work, span);
}

int countByProducts(const SludgeWork& work, const DaySpan& span)
{
    // The count covers parameter '1099' only, the same parameter typeByProductTable selects.
    return count(QStringLiteral("SELECT COUNT(*) AS NB FROM T_SOUS_PRODUITS A,T_CONNEXION B WHERE"
                                " (A.CODE_CONNEXION = B.CODE_CONNEXION) AND (A.CODE_PARAM = '1099') AND ")
                     + kWorkAndSpan,
                 work, span);
}

QString storedNumberText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    const double v = db::toDouble(value);
    // NaN or infinity stops the report with a DocumentError instead of printing a number.
    if (!std::isfinite(v))
        throw office::DocumentError(QStringLiteral("valeur non numérique refusée"));
    return formatFloat(v, QString());
}

void typeSludgeTable(TextDoc& doc, const SludgeWork& work, const DaySpan& span, SludgeNumbers numbers)
{
    // A template without this bookmark gets no sludge table, and no error is raised.
    if (!WordGoToSignet(doc, QStringLiteral("Tableau_1")))
        return;
    // Only flow nature '2' is listed here; the by-product table lists every other nature.
    db::Query q(dataConnection(), QStringLiteral(
                                      "SELECT A.DATE_DEBUT,A.VOLUME,A.MASSE,A.MS,C.LIBELLE FROM T_DEST_BOUES A,T_CONNEXION B,"
                                      "L_TYPE_OUVR_VLC C WHERE (A.PERIODE = '1') AND (A.CODE_CONNEXION = B.CODE_CONNEXION)"
                                      " AND (B.TYPE_OUVRAGE_AVAL = C.CODE_TYPE_OUVRAGE) AND (B.NATURE_FLUX = '2') AND ")
                                      + kWorkAndSpan + QStringLiteral(" ORDER BY A.DATE_DEBUT,A.CODE_CONNEXION"));
    q.bind(span.params(work));
    q.open();
    if (q.isEmpty())
        return;
    // Each row types six cells in reading order: the date, VOLUME, MASSE, MS, the destination
    // label and the flag.
    for (q.first(); !q.eof(); q.next()) {
        const double VOLUME = q[QStringLiteral("VOLUME")].toDouble();
        const double MASSE = q[QStringLiteral("MASSE")].toDouble();
        const double MS = q[QStringLiteral("MS")].toDouble();
        WordWriteDate(doc, dayOf(q[QStringLiteral("DATE_DEBUT")]), kDateFormat, -1, true);
        for (const char* column : {"VOLUME", "MASSE", "MS"}) {
            const db::Field f = q[QString::fromLatin1(column)];
            if (numbers == SludgeNumbers::TwoDecimals)
                WordWriteDouble(doc, optionalNumber(f), true, 2, -1, true);
            else
                typeText(doc, storedNumberText(f.value()));
        }
        typeText(doc, q[QStringLiteral("LIBELLE")].toString());
        // "X" marks a row whose dry matter reads 0, or whose volume and mass both read 0.
        typeText(doc, MS == 0 || (VOLUME == 0 && MASSE == 0) ? QStringLiteral("X") : QString());
    }
    // This runs only after at least one row has been typed, because an empty result returns
    // earlier.
    WordDeleteLine(doc, 1);
}

void typeByProductTable(TextDoc& doc, const SludgeWork& work, const DaySpan& span)
{
    if (!WordGoToSignet(doc, QStringLiteral("Tableau_2")))
        return;
    // DISTINCT on connection and date gives one table row per dated entry, however many
    // characteristic rows it has; the values are read again below by GetVAL_CARACT.
    db::Query q(dataConnection(), QStringLiteral(
                                      "SELECT DISTINCT A.CODE_CONNEXION,A.DATE_DEBUT FROM T_SOUS_PRODUITS A,T_CONNEXION B,"
                                      "L_TYPE_OUVR_VLC C,L_TYPE_FLUX D WHERE (A.CODE_CONNEXION = B.CODE_CONNEXION)"
                                      " AND (A.CODE_PARAM = '1099') AND (B.TYPE_OUVRAGE_AVAL = C.CODE_TYPE_OUVRAGE)"
                                      " AND (B.NATURE_FLUX = D.CODE_FLUX) AND (B.NATURE_FLUX <> '2') AND ")
                                      + kWorkAndSpan + QStringLiteral(" ORDER BY A.DATE_DEBUT,A.CODE_CONNEXION"));
    q.bind(span.params(work));
    q.open();
    if (q.isEmpty())
        return;
    QString DEST;
    QString FLUX;
    for (q.first(); !q.eof(); q.next()) {
        const qint64 CODE_CONNEXION = q[QStringLiteral("CODE_CONNEXION")].toLongLong();
        const QDateTime DATE_DEBUT = q[QStringLiteral("DATE_DEBUT")].toDateTime();
        // Each row runs three more queries: one for the labels, then one each for characteristics
        // '1099' and '1098'.
        GetNatureAndDest(CODE_CONNEXION, DEST, FLUX);
        WordWriteDate(doc, dayOf(q[QStringLiteral("DATE_DEBUT")]), kDateFormat, -1, true);
        typeText(doc, FLUX);
        typeTwoDecimals(doc, GetVAL_CARACT(CODE_CONNEXION, DATE_DEBUT, QStringLiteral("1099")));
        typeTwoDecimals(doc, GetVAL_CARACT(CODE_CONNEXION, DATE_DEBUT, QStringLiteral("1098")));
        typeText(doc, DEST);
    }
    WordDeleteLine(doc, 1);
}

ReportSpec sludgeReport(const QString& kind, const QString& step, const SludgeReportParts& parts)
{
    // The work of the run, identified once the period is chosen.
    auto identified = std::make_shared<std::optional<SludgeWork>>();
    const auto work = [identified, kind, step]() -> const SludgeWork& {
        if (!*identified)
            *identified = sludgeWork(kind, step);
        return **identified;
    };
    ReportSpec spec;
    spec.kind = DocumentKind::Text;
    spec.period = parts.period;
    spec.processEventsAfterPeriod = true;
    spec.dataCheckAfterOutputName = true;
    spec.templateName = parts.templateName;
    spec.tempFile = parts.tempFile;
    spec.version = parts.version;
    spec.outputName = [work, named = namedByDay(parts.nameFormat)](const ReportPeriod& p, const QString& safeStep) {
        // The result is discarded; the call only makes sure the work is identified when the output
        // is named.
        work();
        return named(p, safeStep);
    };
    spec.dataCheck = [work, check = parts.dataCheck](const ReportPeriod& p) { return check(work(), p); };
    spec.question = QStringLiteral("Voulez-vous voir le bilan ?");
    spec.fillText = [work, fill = parts.fill](TextDoc& doc, const ReportPeriod& p) { fill(doc, work(), p); };
    return spec;
}

void writeWorkHeader(TextDoc& doc, const SludgeWork& work)
{
    WordGoToHeader(doc);
    // The plant and the system header lines differ only in their labels; the first line is written
    // with true and the second with false.
    if (work.plant) {
        WordWriteString(doc, QStringLiteral("Code SANDRE de la station : ") + work.CODE_OUVRAGE, -1, true);
        WordWriteString(doc, QStringLiteral("Nom de la station : ") + work.S_NOM, -1, false);
    } else {
        WordWriteString(doc, QStringLiteral("Code SANDRE du système de collecte : ") + work.CODE_OUVRAGE, -1, true);
        WordWriteString(doc, QStringLiteral("Nom du système de collecte : ") + work.S_NOM, -1, false);
    }
}

} // namespace quendal::reports
