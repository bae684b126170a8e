/*
 * Implements the dated and yearly sludge journals over T_DEST_BOUES rows joined to the T_CONNEXION
 * of the work upstream. Both follow one path: the constructor seeds each kind's receiving code
 * from the connections; reads fetch the rows at one date through openRowsAt; validate checks the
 * lines, then in one transaction checks the key, deletes the former entry's kind rows, writes the
 * lines through writeLines and drops orphan connections. The copied defaults and the change span
 * are kept only after a saved outcome, and close reads that span to recompute yearly quantities.
 */
#include "journal/core/SludgeJournals.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"

#include <utility>

namespace quendal::journal {

namespace {

// The flux code under which connections are found, created and removed when orphaned.
const QString kFluxSludge = QString::fromLatin1(flux::Sludge);

// The work's sludge rows of a period, joined to their connection.
QString sludgeOfWork(const QString& periode)
{
    // The period is written into the text while the upstream work is bound, so every statement
    // using this also needs :AMONT and :TYPE_AMONT from upstreamParams.
    return QStringLiteral("(A.PERIODE = '%1') AND (A.CODE_CONNEXION = B.CODE_CONNEXION)"
                          " AND (B.CODE_OUVRAGE_AMONT = :AMONT) AND (B.TYPE_OUVRAGE_AMONT = :TYPE_AMONT)"
                          " AND (B.NATURE_FLUX = '2')")
        .arg(periode);
}

// The rows of a work at a date, lowest connection first.
void openRowsAt(db::Query& q, const Connections& c, const QDateTime& date)
{
    // DATE_DEBUT must equal the date exactly; ordering by connection gives each kind's rows lowest
    // connection first.
    q.setSql(QStringLiteral("SELECT A.*,B.TYPE_OUVRAGE_AVAL,B.CODE_OUVRAGE_AVAL FROM T_DEST_BOUES A,T_CONNEXION B"
                            " WHERE ") +
             sludgeOfWork(c.periode()) + QStringLiteral(" AND (A.DATE_DEBUT = :DATE_DEBUT) ORDER BY A.CODE_CONNEXION"));
    q.bind(upstreamParams(c.work()));
    q.bind(QStringLiteral("DATE_DEBUT"), date);
    q.open();
}

// A stored receiving code as a code field shows it.
QString shownCode(const db::Field& f)
{
    const QString code = f.toString();
    // The stored marker for no receiving work comes back as an empty code field.
    return code == QLatin1String(kNoReceivingWorks) ? QString() : code;
}

template <std::size_t N>
void loadDefaults(const Connections& connections, const std::array<DestinationKind, N>& kinds,
                  std::array<QString, N>& defaults)
{
    // A kind with an empty codeField gets an empty default; the others take the code keyed by
    // their kind code, empty when none was stored.
    const QHash<QString, QString> codes = connections.defaultSludgeCodes();
    for (std::size_t i = 0; i < N; ++i)
        defaults[i] = *kinds[i].codeField ? codes.value(QString::fromUtf8(kinds[i].code)) : QString();
}

// Dry matter for the receiving plant ("4") without its code.
template <class Line, std::size_t N>
bool plantCodeMissing(const std::array<Line, N>& lines, const std::array<DestinationKind, N>& kinds)
{
    // The line of kind "4", found by its code in the kinds table.
    const Line& plant = lines[size_t(indexOfKind(kinds, QStringLiteral("4")))];
    // A code of only spaces counts as missing; without dry matter the line needs no code.
    return plant.matiereSeche != 0 && plant.code.trimmed().isEmpty();
}

// Writes a row for each line with dry matter, under its connection found or
// created (`write` with the connection and the line); `defaults` takes the
// codes that become their kind's default.
template <class Line, std::size_t N, class Write>
void writeLines(Connections& connections, const std::array<DestinationKind, N>& kinds,
                const std::array<Line, N>& lines, std::array<QString, N>& defaults, Write write)
{
    // Only kind "4" is normalised with the collection-system flag set.
    const bool network = connections.work().isCollectionSystem();
    for (std::size_t i = 0; i < N; ++i) {
        const Line& l = lines[i];
        // A line without dry matter gets neither a row nor a connection.
        if (l.matiereSeche == 0)
            continue;
        const QString kind = QString::fromUtf8(kinds[i].code);
        const ReceivingCode rc = normaliseReceivingCode(kind, l.code, network && kind == QLatin1String("4"));
        // Only a code the normalisation marks as default replaces the kind's entry in the caller's
        // copy.
        if (rc.isDefault)
            defaults[i] = rc.code;
        // The connection is found or created by kind, flux and normalised code, and its number is
        // handed to write.
        write(connections.connexion(kind, kFluxSludge, rc.code), l);
    }
}

} // namespace

// ---------------------------------------------------------------- shared

SludgeJournal::SludgeJournal(db::Connection& connection, Work work, Quantities quantities,
                             JournalComputations computations)
    : m_connections(connection, std::move(work), quantities), m_computations(std::move(computations))
{
}

QString SludgeJournal::title() const
{
    const Work& w = work();
    return w.isCollectionSystem()
               ? QStringLiteral("Saisie des boues pour le système de collecte %1 - %2").arg(w.code, w.name)
               : QStringLiteral("Saisie des boues pour la station %1 - %2").arg(w.code, w.name);
}

JournalList SludgeJournal::list() const
{
    // Rows whose TYPE_OUVRAGE_AVAL has no label in L_TYPE_OUVR_VLC are left out of the list.
    return JournalList(QStringLiteral("SELECT A.CODE_CONNEXION,A.DATE_DEBUT,A.MASSE,A.SICCITE,A.VOLUME,A.CONCENTRATION,"
                                      "A.MS,A.SAISIE,B.NATURE_FLUX,B.TYPE_OUVRAGE_AVAL,C.LIBELLE,B.CODE_OUVRAGE_AVAL"
                                      " FROM T_DEST_BOUES A,T_CONNEXION B,L_TYPE_OUVR_VLC C WHERE ") +
                           sludgeOfWork(m_connections.periode()) +
                           QStringLiteral(" AND (B.TYPE_OUVRAGE_AVAL = C.CODE_TYPE_OUVRAGE)"),
                       QStringLiteral("ORDER BY A.DATE_DEBUT,C.LIBELLE"), upstreamParams(work()),
                       QStringLiteral("A.DATE_DEBUT"), YearColumn::Timestamp);
}

QList<int> SludgeJournal::readYears() const
{
    // Years come from DATE_DEBUT, so a yearly entry counts under its own year.
    return readYearList(m_connections.connection(),
                        QStringLiteral("SELECT DISTINCT CAST(EXTRACT(YEAR FROM A.DATE_DEBUT) AS integer) AS ANNEE"
                                       " FROM T_DEST_BOUES A,T_CONNEXION B WHERE ") +
                            sludgeOfWork(m_connections.periode()) + QStringLiteral(" ORDER BY 1 DESC"),
                        upstreamParams(work()), QStringLiteral("ANNEE"));
}

void SludgeJournal::removeAll(const QDateTime& date)
{
    // The rows go first so that their connections are seen as orphans in the same transaction.
    deleteInTransaction(m_connections.connection(), [&] {
        m_connections.deleteAllRows(date);
        m_connections.removeOrphans(kFluxSludge);
    });
}

void SludgeJournal::close()
{
    // Needs a change, a plant and a set callback; the span's first and last years bound the
    // recomputation.
    if (m_span.modified() && !work().isCollectionSystem() && m_computations.sludgeQuantities)
        m_computations.sludgeQuantities(m_connections.connection(), work().step, m_span.firstYear(),
                                        m_span.lastYear());
}

// ---------------------------------------------------------------- dated

DatedSludgeJournal::DatedSludgeJournal(db::Connection& connection, Work work, JournalComputations computations)
    : SludgeJournal(connection, std::move(work), Quantities::DatedSludge, std::move(computations))
{
    // Loaded once here; later only a saved validation updates them.
    loadDefaults(m_connections, kDatedSludgeKinds, m_defaults);
}

DatedLines DatedSludgeJournal::readDate(const QDateTime& date) const
{
    // Value-initialised, so a kind without a row shows zeros and an empty code.
    DatedLines lines{};
    db::Query q(m_connections.connection());
    openRowsAt(q, m_connections, date);
    readKindRows(q, kDatedSludgeKinds, [&](std::size_t i) {
        DatedLine& l = lines[i];
        if (*kDatedSludgeKinds[i].codeField)
            l.code = shownCode(q[QStringLiteral("CODE_OUVRAGE_AVAL")]);
        l.masse = q[QStringLiteral("MASSE")].toDouble();
        l.siccite = q[QStringLiteral("SICCITE")].toDouble();
        l.proportionSolide = q[QStringLiteral("PROPORTION_S")].toDouble();
        l.volume = q[QStringLiteral("VOLUME")].toDouble();
        l.concentration = q[QStringLiteral("CONCENTRATION")].toDouble();
        l.proportionLiquide = q[QStringLiteral("PROPORTION_L")].toDouble();
        l.matiereSeche = q[QStringLiteral("MS")].toDouble();
        l.proportionMatiereSeche = q[QStringLiteral("PROPORTION_MS")].toDouble();
    });
    return lines;
}

Validation DatedSludgeJournal::validate(const QDateTime& date, DatedLines lines, const std::optional<QDateTime>& former)
{
    // The computed fields are set before the checks, so the dry-matter test below reads their
    // computed values.
    computeDatedShares(lines);
    bool any = false;
    for (const DatedLine& l : lines)
        any = any || l.matiereSeche != 0;
    if (!any)
        return Validation::refused(Validation::Status::NoValue, QString::fromUtf8(kNoValue));
    if (plantCodeMissing(lines, kDatedSludgeKinds))
        return Validation::refused(Validation::Status::CodeRequired, QString::fromUtf8(kCodeRequired));

    // Worked on a copy so that a refusal or a rolled-back save leaves m_defaults as it was.
    auto defaults = m_defaults;
    const Validation outcome = saveInTransaction(m_connections.connection(), [&] {
        // Skipped only when the date is unchanged; a moved or new entry needs a free date.
        if ((!former || *former != date) && !m_connections.isFree(date))
            return Validation::refused(Validation::Status::KeyTaken, QString::fromUtf8(kKeyTaken));
        // Only the window's kinds are deleted at the former date.
        if (former)
            m_connections.deleteEntryRows(*former, kindCodes(kDatedSludgeKinds));
        writeLines(m_connections, kDatedSludgeKinds, lines, defaults,
                   [&](int c, const DatedLine& l) { m_connections.CreateDestinationBoue(c, date, l); });
        // Even a new entry removes the work's connections left without rows.
        m_connections.removeOrphans(kFluxSludge);
        return Validation{};
    });
    // Both the new and the former date widen the span, so close recomputes the year an entry left
    // as well as the one it joined.
    if (outcome.saved()) {
        m_defaults = defaults;
        m_span.widen(date.date());
        if (former)
            m_span.widen(former->date());
    }
    return outcome;
}

void DatedSludgeJournal::remove(const QDateTime& date)
{
    removeAll(date);
    // The span is widened even though nothing is checked about rows having existed at that date.
    m_span.widen(date.date());
}

// ---------------------------------------------------------------- yearly

YearlySludgeJournal::YearlySludgeJournal(db::Connection& connection, Work work, JournalComputations computations)
    : SludgeJournal(connection, std::move(work), Quantities::YearlySludge, std::move(computations))
{
    loadDefaults(m_connections, kYearlySludgeKinds, m_defaults);
}

QDateTime YearlySludgeJournal::yearDate(int year)
{
    // 2023 gives 2023-12-31 00:00, the exact DATE_DEBUT every yearly row of 2023 is stored and
    // read at.
    return db::naiveDateTime(QDate(year, 12, 31));
}

YearlyRows YearlySludgeJournal::readYear(int year) const
{
    YearlyRows rows;
    db::Query q(m_connections.connection());
    openRowsAt(q, m_connections, yearDate(year));
    readKindRows(q, kYearlySludgeKinds, [&](std::size_t i) {
        // Marks kinds with a row, so the window keeps its other code fields.
        rows.present[i] = true;
        YearlyLine& l = rows.lines[i];
        if (*kYearlySludgeKinds[i].codeField)
            l.code = shownCode(q[QStringLiteral("CODE_OUVRAGE_AVAL")]);
        l.matiereSeche = q[QStringLiteral("MS")].toDouble();
        l.proportion = q[QStringLiteral("PROPORTION_MS")].toDouble();
    });
    return rows;
}

Validation YearlySludgeJournal::validate(int year, YearlyLines lines, const std::optional<int>& former)
{
    std::vector<double> ms;
    for (const YearlyLine& l : lines)
        ms.push_back(l.matiereSeche);
    // An empty result from sharesOf is refused like an all-zero entry.
    const auto shares = sharesOf(ms);
    bool any = false;
    for (double v : ms)
        any = any || v != 0;
    if (!any || !shares)
        return Validation::refused(Validation::Status::NoValue, QString::fromUtf8(kNoValue));
    // The shares are written into the lines before the code check and the writing, which stores
    // them as the proportion.
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].proportion = (*shares)[i];
    if (plantCodeMissing(lines, kYearlySludgeKinds))
        return Validation::refused(Validation::Status::CodeRequired, QString::fromUtf8(kCodeRequired));

    auto defaults = m_defaults;
    const QDateTime date = yearDate(year);
    const Validation outcome = saveInTransaction(m_connections.connection(), [&] {
        // Years are compared here, not dates, since both sides map to their 31 December.
        if ((!former || *former != year) && !m_connections.isFree(date))
            return Validation::refused(Validation::Status::KeyTaken, QString::fromUtf8(kKeyTaken));
        // The former year's rows are found at its own 31 December.
        if (former)
            m_connections.deleteEntryRows(yearDate(*former), kindCodes(kYearlySludgeKinds));
        writeLines(m_connections, kYearlySludgeKinds, lines, defaults, [&](int c, const YearlyLine& l) {
            m_connections.CreateDestinationBoue365(c, date, l.proportion, l.matiereSeche);
        });
        // A new year changes no row: only a modification leaves connections
        // without rows.
        if (former)
            m_connections.removeOrphans(kFluxSludge);
        return Validation{};
    });
    if (outcome.saved()) {
        m_defaults = defaults;
        // Both years widen the span, as in the dated journal.
        m_span.widenYear(year);
        if (former)
            m_span.widenYear(*former);
    }
    return outcome;
}

void YearlySludgeJournal::remove(const QDateTime& date)
{
    removeAll(date);
    // The year of the date shown in the list is what widens the span.
    m_span.widenYear(date.date().year());
}

} // namespace quendal::journal
