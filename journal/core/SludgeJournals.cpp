#include "journal/core/SludgeJournals.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"

#include <utility>

namespace quendal::journal {

namespace {

const QString kFluxSludge = QString::fromLatin1(flux::Sludge);

// The work's sludge rows of a period, joined to their connection.
QString sludgeOfWork(const char* periode)
{
    return QStringLiteral("(A.PERIODE = '%1') AND (A.CODE_CONNEXION = B.CODE_CONNEXION)"
                          " AND (B.CODE_OUVRAGE_AMONT = :AMONT) AND (B.TYPE_OUVRAGE_AMONT = :TYPE_AMONT)"
                          " AND (B.NATURE_FLUX = '2')")
        .arg(QLatin1String(periode));
}

db::Params paramsOf(const Work& w)
{
    return {{QStringLiteral("AMONT"), w.code}, {QStringLiteral("TYPE_AMONT"), w.type}};
}

QString titleOf(const Work& w)
{
    return w.isCollectionSystem()
               ? QStringLiteral("Saisie des boues pour le système de collecte %1 - %2").arg(w.code, w.name)
               : QStringLiteral("Saisie des boues pour la station %1 - %2").arg(w.code, w.name);
}

JournalList sludgeList(const Work& w, const char* periode)
{
    return JournalList(QStringLiteral("SELECT A.CODE_CONNEXION,A.DATE_DEBUT,A.MASSE,A.SICCITE,A.VOLUME,A.CONCENTRATION,"
                                      "A.MS,A.SAISIE,B.NATURE_FLUX,B.TYPE_OUVRAGE_AVAL,C.LIBELLE,B.CODE_OUVRAGE_AVAL"
                                      " FROM T_DEST_BOUES A,T_CONNEXION B,L_TYPE_OUVR_VLC C WHERE ") +
                           sludgeOfWork(periode) + QStringLiteral(" AND (B.TYPE_OUVRAGE_AVAL = C.CODE_TYPE_OUVRAGE)"),
                       QStringLiteral("ORDER BY A.DATE_DEBUT,C.LIBELLE"), paramsOf(w), QStringLiteral("A.DATE_DEBUT"),
                       YearColumn::Timestamp);
}

QList<int> sludgeYears(db::Connection& c, const Work& w, const char* periode)
{
    db::Query q(c, QStringLiteral("SELECT DISTINCT CAST(EXTRACT(YEAR FROM A.DATE_DEBUT) AS integer) AS ANNEE"
                                  " FROM T_DEST_BOUES A,T_CONNEXION B WHERE ") +
                       sludgeOfWork(periode) + QStringLiteral(" ORDER BY 1 DESC"));
    q.bind(paramsOf(w));
    q.open();
    QList<int> years;
    for (q.first(); !q.eof(); q.next())
        years.append(q[QStringLiteral("ANNEE")].toInt());
    return years;
}

// The rows of a work at a date, lowest connection first.
void openRowsAt(db::Query& q, const Work& w, const char* periode, const QDateTime& date)
{
    q.setSql(QStringLiteral("SELECT A.*,B.TYPE_OUVRAGE_AVAL,B.CODE_OUVRAGE_AVAL FROM T_DEST_BOUES A,T_CONNEXION B"
                            " WHERE ") +
             sludgeOfWork(periode) + QStringLiteral(" AND (A.DATE_DEBUT = :DATE_DEBUT) ORDER BY A.CODE_CONNEXION"));
    q.bind(paramsOf(w));
    q.bind(QStringLiteral("DATE_DEBUT"), date);
    q.open();
}

template <std::size_t N>
int indexOfKind(const std::array<DestinationKind, N>& kinds, const QString& code)
{
    for (std::size_t i = 0; i < N; ++i)
        if (code == QLatin1String(kinds[i].code))
            return int(i);
    return -1;
}

// A stored receiving code as a code field shows it.
QString shownCode(const db::Field& f)
{
    const QString code = f.toString();
    return code == QLatin1String(kNoReceivingWorks) ? QString() : code;
}

template <std::size_t N>
void loadDefaults(const Connections& connections, const std::array<DestinationKind, N>& kinds,
                  std::array<QString, N>& defaults)
{
    const QHash<QString, QString> codes = connections.defaultSludgeCodes();
    for (std::size_t i = 0; i < N; ++i)
        defaults[i] = *kinds[i].codeField ? codes.value(QString::fromUtf8(kinds[i].code)) : QString();
}

} // namespace

// ---------------------------------------------------------------- dated

DatedSludgeJournal::DatedSludgeJournal(db::Connection& connection, Work work, JournalComputations computations)
    : m_connections(connection, std::move(work), Quantities::DatedSludge), m_computations(std::move(computations))
{
    loadDefaults(m_connections, kDatedSludgeKinds, m_defaults);
}

QString DatedSludgeJournal::title() const
{
    return titleOf(work());
}

JournalList DatedSludgeJournal::list() const
{
    return sludgeList(work(), "1");
}

QList<int> DatedSludgeJournal::readYears() const
{
    return sludgeYears(m_connections.connection(), work(), "1");
}

DatedLines DatedSludgeJournal::readDate(const QDateTime& date) const
{
    DatedLines lines{};
    std::array<bool, kDatedSludgeKinds.size()> shown{};
    db::Query q(m_connections.connection());
    openRowsAt(q, work(), "1", date);
    for (q.first(); !q.eof(); q.next()) {
        const int i = indexOfKind(kDatedSludgeKinds, q[QStringLiteral("TYPE_OUVRAGE_AVAL")].toString());
        if (i < 0 || shown[size_t(i)])
            continue;
        shown[size_t(i)] = true;
        DatedLine& l = lines[size_t(i)];
        if (*kDatedSludgeKinds[size_t(i)].codeField)
            l.code = shownCode(q[QStringLiteral("CODE_OUVRAGE_AVAL")]);
        l.masse = q[QStringLiteral("MASSE")].toDouble();
        l.siccite = q[QStringLiteral("SICCITE")].toDouble();
        l.proportionSolide = q[QStringLiteral("PROPORTION_S")].toDouble();
        l.volume = q[QStringLiteral("VOLUME")].toDouble();
        l.concentration = q[QStringLiteral("CONCENTRATION")].toDouble();
        l.proportionLiquide = q[QStringLiteral("PROPORTION_L")].toDouble();
        l.matiereSeche = q[QStringLiteral("MS")].toDouble();
        l.proportionMatiereSeche = q[QStringLiteral("PROPORTION_MS")].toDouble();
    }
    return lines;
}

Validation DatedSludgeJournal::validate(const QDateTime& date, DatedLines lines, const std::optional<QDateTime>& former)
{
    computeDatedShares(lines);
    bool any = false;
    for (const DatedLine& l : lines)
        any = any || l.matiereSeche != 0;
    if (!any)
        return Validation::refused(Validation::Status::NoValue, QString::fromUtf8(kNoValue));
    const DatedLine& plant = lines[size_t(indexOfKind(kDatedSludgeKinds, QStringLiteral("4")))];
    if (plant.matiereSeche != 0 && plant.code.trimmed().isEmpty())
        return Validation::refused(Validation::Status::CodeRequired, QString::fromUtf8(kCodeRequired));

    auto defaults = m_defaults;
    const bool network = work().isCollectionSystem();
    const Validation outcome = saveInTransaction(m_connections.connection(), [&] {
        if ((!former || *former != date) && !m_connections.isFree(date))
            return Validation::refused(Validation::Status::KeyTaken, QString::fromUtf8(kKeyTaken));
        if (former)
            m_connections.deleteEntryRows(*former, kindCodes(kDatedSludgeKinds));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            DatedLine& l = lines[i];
            if (l.matiereSeche == 0)
                continue;
            const QString kind = QString::fromUtf8(kDatedSludgeKinds[i].code);
            const ReceivingCode rc = normaliseReceivingCode(kind, l.code, network && kind == QLatin1String("4"));
            if (rc.isDefault)
                defaults[i] = rc.code;
            const int c = m_connections.connexion(kind, kFluxSludge, rc.code);
            m_connections.CreateDestinationBoue(c, date, l);
        }
        // Even a new entry removes the work's connections left without rows.
        m_connections.removeOrphans(kFluxSludge);
        return Validation{};
    });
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
    deleteInTransaction(m_connections.connection(), [&] {
        m_connections.deleteAllRows(date);
        m_connections.removeOrphans(kFluxSludge);
    });
    m_span.widen(date.date());
}

void DatedSludgeJournal::close()
{
    if (m_span.modified() && !work().isCollectionSystem() && m_computations.sludgeQuantities)
        m_computations.sludgeQuantities(m_connections.connection(), work().step, m_span.firstYear(),
                                        m_span.lastYear());
}

// ---------------------------------------------------------------- yearly

YearlySludgeJournal::YearlySludgeJournal(db::Connection& connection, Work work, JournalComputations computations)
    : m_connections(connection, std::move(work), Quantities::YearlySludge), m_computations(std::move(computations))
{
    loadDefaults(m_connections, kYearlySludgeKinds, m_defaults);
}

QDateTime YearlySludgeJournal::yearDate(int year)
{
    return db::naiveDateTime(QDate(year, 12, 31));
}

QString YearlySludgeJournal::title() const
{
    return titleOf(work());
}

JournalList YearlySludgeJournal::list() const
{
    return sludgeList(work(), "365");
}

QList<int> YearlySludgeJournal::readYears() const
{
    return sludgeYears(m_connections.connection(), work(), "365");
}

YearlyRows YearlySludgeJournal::readYear(int year) const
{
    YearlyRows rows;
    db::Query q(m_connections.connection());
    openRowsAt(q, work(), "365", yearDate(year));
    for (q.first(); !q.eof(); q.next()) {
        const int i = indexOfKind(kYearlySludgeKinds, q[QStringLiteral("TYPE_OUVRAGE_AVAL")].toString());
        if (i < 0 || rows.present[size_t(i)])
            continue;
        rows.present[size_t(i)] = true;
        YearlyLine& l = rows.lines[size_t(i)];
        if (*kYearlySludgeKinds[size_t(i)].codeField)
            l.code = shownCode(q[QStringLiteral("CODE_OUVRAGE_AVAL")]);
        l.matiereSeche = q[QStringLiteral("MS")].toDouble();
        l.proportion = q[QStringLiteral("PROPORTION_MS")].toDouble();
    }
    return rows;
}

Validation YearlySludgeJournal::validate(int year, YearlyLines lines, const std::optional<int>& former)
{
    std::vector<double> ms;
    for (const YearlyLine& l : lines)
        ms.push_back(l.matiereSeche);
    const auto shares = sharesOf(ms);
    bool any = false;
    for (double v : ms)
        any = any || v != 0;
    if (!any || !shares)
        return Validation::refused(Validation::Status::NoValue, QString::fromUtf8(kNoValue));
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].proportion = (*shares)[i];
    const YearlyLine& plant = lines[size_t(indexOfKind(kYearlySludgeKinds, QStringLiteral("4")))];
    if (plant.matiereSeche != 0 && plant.code.trimmed().isEmpty())
        return Validation::refused(Validation::Status::CodeRequired, QString::fromUtf8(kCodeRequired));

    auto defaults = m_defaults;
    const bool network = work().isCollectionSystem();
    const QDateTime date = yearDate(year);
    const Validation outcome = saveInTransaction(m_connections.connection(), [&] {
        if ((!former || *former != year) && !m_connections.isFree(date))
            return Validation::refused(Validation::Status::KeyTaken, QString::fromUtf8(kKeyTaken));
        if (former)
            m_connections.deleteEntryRows(yearDate(*former), kindCodes(kYearlySludgeKinds));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const YearlyLine& l = lines[i];
            if (l.matiereSeche == 0)
                continue;
            const QString kind = QString::fromUtf8(kYearlySludgeKinds[i].code);
            const ReceivingCode rc = normaliseReceivingCode(kind, l.code, network && kind == QLatin1String("4"));
            if (rc.isDefault)
                defaults[i] = rc.code;
            const int c = m_connections.connexion(kind, kFluxSludge, rc.code);
            m_connections.CreateDestinationBoue365(c, date, l.proportion, l.matiereSeche);
        }
        // A new year changes no row: only a modification leaves connections
        // without rows.
        if (former)
            m_connections.removeOrphans(kFluxSludge);
        return Validation{};
    });
    if (outcome.saved()) {
        m_defaults = defaults;
        m_span.widenYear(year);
        if (former)
            m_span.widenYear(*former);
    }
    return outcome;
}

void YearlySludgeJournal::remove(const QDateTime& date)
{
    deleteInTransaction(m_connections.connection(), [&] {
        m_connections.deleteAllRows(date);
        m_connections.removeOrphans(kFluxSludge);
    });
    m_span.widenYear(date.date().year());
}

void YearlySludgeJournal::close()
{
    if (m_span.modified() && !work().isCollectionSystem() && m_computations.sludgeQuantities)
        m_computations.sludgeQuantities(m_connections.connection(), work().step, m_span.firstYear(),
                                        m_span.lastYear());
}

} // namespace quendal::journal
