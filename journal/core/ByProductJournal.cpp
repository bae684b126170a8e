/*
 * Runs the by-product journal's reads and writes for one work. Its queries join T_SOUS_PRODUITS to
 * T_CONNEXION, restricted to the work as upstream end and to parameter "1099"; the list and the
 * years also keep to the natures the work offers. Validation and deletion go through
 * m_connections, each inside one transaction, and widen the change span, which close() uses to
 * recompute yearly quantities. The date and receiving-plant code proposed for a new entry follow
 * the last entry saved.
 */
#include "journal/core/ByProductJournal.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"

#include <utility>

namespace quendal::journal {

namespace {

// The natures a work's window lists, as an SQL list of constants.
QString naturesIn(const Work& w)
{
    // Nature "6" only on a collection system, matching natures().
    return w.isCollectionSystem() ? QStringLiteral("('3','4','5','6')") : QStringLiteral("('3','4','5')");
}

QString byProductsOfWork(const Work& w)
{
    // :AMONT and :TYPE_AMONT are bound from upstreamParams by each caller.
    return QStringLiteral("(A.CODE_CONNEXION = B.CODE_CONNEXION) AND (B.CODE_OUVRAGE_AMONT = :AMONT)"
                          " AND (B.TYPE_OUVRAGE_AMONT = :TYPE_AMONT) AND (A.CODE_PARAM = '1099')"
                          " AND (B.NATURE_FLUX IN %1)")
        .arg(naturesIn(w));
}

// Index of kind "4" in kByProductKinds, the only kind written against a receiving plant's code
// entered by the user; every other kind is written against kNoReceivingWorks.
const int kPlantKind = indexOfKind(kByProductKinds, QStringLiteral("4"));

} // namespace

ByProductJournal::ByProductJournal(db::Connection& connection, Work work, JournalComputations computations,
                                   const QDate& today)
    : m_connections(connection, std::move(work), Quantities::ByProducts)
    , m_computations(std::move(computations))
    , m_defaultDate(today)
{
    // The receiving plant proposed first is read once from the connections.
    m_defaultCode = m_connections.defaultByProductCode();
}

QString ByProductJournal::title() const
{
    const Work& w = work();
    return w.isCollectionSystem()
               ? QStringLiteral("Saisie des sous-produits pour le système de collecte %1 - %2").arg(w.code, w.name)
               : QStringLiteral("Saisie des sous-produits pour la station %1 - %2").arg(w.code, w.name);
}

QStringList ByProductJournal::natures() const
{
    QStringList n{QString::fromLatin1(flux::OilAndGrease), QString::fromLatin1(flux::Sand),
                  QString::fromLatin1(flux::Screenings)};
    if (work().isCollectionSystem())
        n.append(QString::fromLatin1(flux::Cleaning));
    return n;
}

JournalList ByProductJournal::list() const
{
    // The destination and nature labels come from the two lookup tables joined by code.
    return JournalList(QStringLiteral("SELECT A.CODE_CONNEXION,A.SAISIE,A.DATE_DEBUT,A.VAL_CARACT,A.PROPORTION,"
                                      "B.NATURE_FLUX,B.TYPE_OUVRAGE_AVAL,C.LIBELLE AS DESTINATION,D.LIBELLE AS NATURE,"
                                      "B.CODE_OUVRAGE_AVAL FROM T_SOUS_PRODUITS A,T_CONNEXION B,L_TYPE_OUVR_VLC C,"
                                      "L_TYPE_FLUX D WHERE (B.TYPE_OUVRAGE_AVAL = C.CODE_TYPE_OUVRAGE)"
                                      " AND (B.NATURE_FLUX = D.CODE_FLUX) AND ") +
                           byProductsOfWork(work()),
                       QStringLiteral("ORDER BY A.DATE_DEBUT,D.LIBELLE,C.LIBELLE"), upstreamParams(work()),
                       QStringLiteral("A.DATE_DEBUT"), YearColumn::Timestamp);
}

QList<int> ByProductJournal::readYears() const
{
    // Newest year first; years come only from the "1099" rows of the natures offered.
    return readYearList(m_connections.connection(),
                        QStringLiteral("SELECT DISTINCT CAST(EXTRACT(YEAR FROM A.DATE_DEBUT) AS integer) AS ANNEE"
                                       " FROM T_SOUS_PRODUITS A,T_CONNEXION B WHERE ") +
                            byProductsOfWork(work()) + QStringLiteral(" ORDER BY 1 DESC"),
                        upstreamParams(work()), QStringLiteral("ANNEE"));
}

ByProductEntry ByProductJournal::readEntry(const QDateTime& date, const QString& nature) const
{
    ByProductEntry entry;
    entry.date = date;
    entry.nature = nature;
    // Parameter "1099" only: a row of another parameter is no mass of the
    // entry and is never written again as one.
    db::Query q(m_connections.connection(),
                QStringLiteral("SELECT A.*,B.TYPE_OUVRAGE_AVAL,B.CODE_OUVRAGE_AVAL FROM T_SOUS_PRODUITS A,T_CONNEXION B"
                               " WHERE (A.CODE_CONNEXION = B.CODE_CONNEXION) AND (B.NATURE_FLUX = :FLUX)"
                               " AND (A.DATE_DEBUT = :DATE_DEBUT) AND (B.CODE_OUVRAGE_AMONT = :AMONT)"
                               " AND (B.TYPE_OUVRAGE_AMONT = :TYPE_AMONT) AND (A.CODE_PARAM = '1099')"
                               " ORDER BY A.CODE_CONNEXION"));
    q.bind(upstreamParams(work()));
    q.bind(QStringLiteral("FLUX"), nature);
    q.bind(QStringLiteral("DATE_DEBUT"), date);
    q.open();
    readKindRows(q, kByProductKinds, [&](std::size_t i) {
        if (int(i) == kPlantKind) {
            const QString code = q[QStringLiteral("CODE_OUVRAGE_AVAL")].toString();
            // The code standing for no receiving works reads back as an empty code, so the field
            // shows blank.
            entry.code = code == QLatin1String(kNoReceivingWorks) ? QString() : code;
        }
        entry.masses[i] = q[QStringLiteral("VAL_CARACT")].toDouble();
        entry.proportions[i] = q[QStringLiteral("PROPORTION")].toDouble();
    });
    return entry;
}

Validation ByProductJournal::validate(ByProductEntry entry,
                                      const std::optional<std::pair<QDateTime, QString>>& former)
{
    const std::vector<double> masses(entry.masses.begin(), entry.masses.end());
    // sharesOf can yield no value; that refuses the entry just as all-zero masses do.
    const auto shares = sharesOf(masses);
    bool any = false;
    for (double m : masses)
        any = any || m != 0;
    if (!any || !shares)
        return Validation::refused(Validation::Status::NoValue, QString::fromUtf8(kNoValue));
    // Shares the caller supplied are discarded and replaced with those just computed.
    for (std::size_t i = 0; i < entry.proportions.size(); ++i)
        entry.proportions[i] = (*shares)[i];
    // A mass sent to the receiving plant needs that plant's code; whitespace alone counts as
    // empty.
    if (entry.masses[size_t(kPlantKind)] != 0 && entry.code.trimmed().isEmpty())
        return Validation::refused(Validation::Status::CodeRequired, QString::fromUtf8(kCodeRequired));

    // Working copy: the default code only changes once the transaction has saved.
    QString defaultCode = m_defaultCode;
    const Validation outcome = saveInTransaction(m_connections.connection(), [&] {
        // Keeping the same date and nature skips the freedom check, which would otherwise find the
        // entry's own rows.
        const bool sameKey = former && former->first == entry.date && former->second == entry.nature;
        if (!sameKey && !m_connections.isFree(entry.date, entry.nature))
            return Validation::refused(Validation::Status::KeyTaken, QString::fromUtf8(kKeyTakenNature));
        // The former rows are deleted before the new ones are written, within the same
        // transaction.
        if (former)
            m_connections.deleteEntryRows(former->first, kindCodes(kByProductKinds), former->second);
        for (std::size_t i = 0; i < kByProductKinds.size(); ++i) {
            // Kinds with a zero mass get no row.
            if (entry.masses[i] == 0)
                continue;
            QString code = QString::fromLatin1(kNoReceivingWorks);
            if (int(i) == kPlantKind) {
                code = entry.code.trimmed();
                defaultCode = code;
            }
            const int c = m_connections.connexion(QString::fromUtf8(kByProductKinds[i].code), entry.nature, code);
            m_connections.CreateDestinationSousProduit(c, entry.date, entry.masses[i], entry.proportions[i]);
        }
        // The former nature's connections left without rows go; a new entry
        // leaves none.
        if (former)
            m_connections.removeOrphans(former->second);
        return Validation{};
    });
    // Defaults and span change only for a saved entry; a refusal leaves them as they were.
    if (outcome.saved()) {
        m_defaultCode = defaultCode;
        m_defaultDate = entry.date.date();
        m_span.widen(entry.date.date());
        if (former)
            m_span.widen(former->first.date());
    }
    return outcome;
}

void ByProductJournal::remove(const QDateTime& date, const QString& nature)
{
    deleteInTransaction(m_connections.connection(), [&] {
        // Rows go first, then the connections they leave without rows.
        m_connections.deleteAllRows(date, nature);
        m_connections.removeOrphans(nature);
    });
    // Deletions count as changes for close().
    m_span.widen(date.date());
}

void ByProductJournal::close()
{
    // Three conditions: a change happened, the work is a plant rather than a collection system,
    // and a computation hook is installed.
    if (m_span.modified() && !work().isCollectionSystem() && m_computations.byProductQuantities)
        m_computations.byProductQuantities(m_connections.connection(), work().step, m_span.firstYear(),
                                           m_span.lastYear());
}

} // namespace quendal::journal
