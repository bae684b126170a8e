/*
 * Reads and writes the dated events of one plant, collection system or measurement point, and
 * decides what to recompute when the journal closes. A constructor resolves the work's code and
 * name, then start() reads the latest event day. Every statement filters rows by ofWork() and
 * binds workParams(), and the two must stay paired. save(), remove() and copied() set m_modified
 * and widen m_span. close() later passes that span and plantsToRecompute() to the injected
 * CalculGlobal. Writes go through write(), which turns database exceptions into an EventSave
 * status and message.
 */
#include "journal/core/EventJournal.h"

#include "engine/results/CalculGlobal.h"
#include "journal/core/Connections.h"
#include "journal/core/Validation.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"

namespace quendal::journal {

namespace {

// save() refuses earlier or invalid days as DateRequired; for example 31 December 1949 is refused.
const QDate kFirstDay(1950, 1, 1);
// SQLSTATE of a unique-key violation, used to tell a duplicate event apart from other refusals.
const QString kUniqueViolation = QStringLiteral("23505");

// Runs one writing statement as a unit; the database's refusal comes back
// as the outcome the user sees, with its message.
// `keyMessage`: a unique violation is told as an event of that type already
// there on that day.
EventSave write(db::Connection& connection, const std::function<void()>& body, bool keyMessage = true)
{
    // The commit is reached only when body() threw nothing; any throw skips it and the catches
    // turn it into a status.
    try {
        db::Transaction transaction(connection);
        body();
        transaction.commit();
        return {};
    } catch (const db::RowGoneError& e) {
        return {EventSave::Status::Gone, e.message()};
    } catch (const db::DbError& e) {
        // copyEvent passes keyMessage false, so a duplicate there is reported as Failed with the
        // generic save message.
        if (keyMessage && e.sqlState() == kUniqueViolation)
            return {EventSave::Status::Taken, QString::fromUtf8(kEventTaken).arg(e.message())};
        return {EventSave::Status::Failed, saveErrorMessage(e.message())};
    }
}

} // namespace

EventComputations& eventComputations()
{
    // Built once, on the first call. The lambda passes an empty second argument, "1" as the
    // finality, and the span bounds as naive date-times.
    static EventComputations computations{
        [](db::Connection& c, const QStringList& plants, const QDate& first, const QDate& last, bool network) {
            results::CalculGlobal(c, plants, {}, QStringLiteral("1"), db::naiveDateTime(first),
                                  db::naiveDateTime(last), true, network);
        }};
    return computations;
}

EventJournal::EventJournal(db::Connection& connection, EventWork work, const QString& step,
                           EventComputations computations)
    : m_connection(connection), m_computations(std::move(computations)), m_work(work)
{
    // This constructor serves Plant and Network, so the flag is true only for Network.
    const Work w = workOf(connection, step, work != EventWork::Plant);
    m_code = w.code;
    m_name = w.name;
    // start() needs m_code set first, because workParams() binds it.
    start();
}

// When no T_PT_MESURE row has this CODE_PTM, m_code and m_name stay empty, so plantsToRecompute()
// returns nothing and close() recomputes nothing.
EventJournal::EventJournal(db::Connection& connection, int codePtm, EventComputations computations)
    : m_connection(connection), m_computations(std::move(computations)), m_work(EventWork::Point), m_codePtm(codePtm)
{
    db::Query q(connection,
                QStringLiteral("SELECT CODE_OUVRAGE,PMO_LIBELLE FROM T_PT_MESURE WHERE (CODE_PTM = :CODE_PTM)"));
    q.bind(QStringLiteral("CODE_PTM"), codePtm);
    q.open();
    if (!q.isEmpty()) {
        m_code = q[QStringLiteral("CODE_OUVRAGE")].toString();
        m_name = q[QStringLiteral("PMO_LIBELLE")].toString();
    }
    start();
}

void EventJournal::start()
{
    db::Query q(m_connection, QStringLiteral("SELECT MAX(DATE_EV) FROM %1 WHERE %2")
                                  .arg(m_work == EventWork::Point ? QStringLiteral("T_EVT_PTM")
                                                                  : QStringLiteral("T_EVENEMENT"),
                                       ofWork(QString())));
    q.bind(workParams());
    q.open();
    // MAX gives one NULL row when no event matches, so both the empty and the NULL cases fall back
    // to today.
    const QVariant latest = q.isEmpty() ? QVariant() : q.field(0).value();
    m_lastDate = latest.isNull() ? QDate::currentDate() : db::toDateTime(latest).date();
    // The span always holds the opening day, so span().modified() is true from the start; close()
    // therefore relies on m_modified instead.
    m_span.widen(m_lastDate);
}

QString EventJournal::typeOuvrage() const
{
    return m_work == EventWork::Plant ? QStringLiteral("STEP") : QStringLiteral("COLL");
}

QString EventJournal::typeOuvrageLoc() const
{
    return m_work == EventWork::Plant ? QStringLiteral("3") : QStringLiteral("2");
}

QString EventJournal::ofWork(const QString& alias) const
{
    if (m_work == EventWork::Point)
        return QStringLiteral("(%1CODE_PTM = :CODE_PTM) AND (%1FINALITE = '1')").arg(alias);
    return QStringLiteral("(%1CODE_OUVR = :CODE_OUVR) AND (%1TYPE_OUVRAGE = :TYPE_OUVRAGE)"
                          " AND (%1TYPE_OUVRAGE_LOC = :TYPE_OUVRAGE_LOC) AND (%1FINALITE = '1')")
        .arg(alias);
}

// The keys must match the placeholders that ofWork() writes for the same work kind.
db::Params EventJournal::workParams() const
{
    if (m_work == EventWork::Point)
        return {{QStringLiteral("CODE_PTM"), m_codePtm}};
    return {{QStringLiteral("CODE_OUVR"), m_code},
            {QStringLiteral("TYPE_OUVRAGE"), typeOuvrage()},
            {QStringLiteral("TYPE_OUVRAGE_LOC"), typeOuvrageLoc()}};
}

// For example, 1 row gives "<title> (1 Evénement)" and 3 rows give "(3 Evénements)".
QString EventJournal::caption(int count) const
{
    QString title;
    switch (m_work) {
    case EventWork::Plant:
        title = QStringLiteral("Saisie des événements pour la station %1 - %2").arg(m_code, m_name);
        break;
    case EventWork::Network:
        title = QStringLiteral("Saisie des événements pour le système de collecte %1 - %2").arg(m_code, m_name);
        break;
    case EventWork::Point:
        title = QStringLiteral("Saisie des événements pour le point de mesure %1").arg(m_name);
        break;
    }
    return countCaption(title, count, QStringLiteral("Evénement"), QStringLiteral("Evénements"));
}

bool EventJournal::anyEventType() const
{
    return db::toInteger(m_connection.scalar(QStringLiteral("SELECT COUNT(*) FROM L_TYPE_EVT"))) > 0;
}

QList<EventType> EventJournal::readTypes() const
{
    db::Query q(m_connection, QStringLiteral("SELECT TYPE_EV,NOM_EV FROM L_TYPE_EVT ORDER BY TYPE_EV"));
    q.open();
    QList<EventType> types;
    for (q.first(); !q.eof(); q.next())
        types.append({q[QStringLiteral("TYPE_EV")].toString(), q[QStringLiteral("NOM_EV")].toString()});
    return types;
}

JournalList EventJournal::list() const
{
    // The inner join with L_TYPE_EVT hides events whose type is missing from that table. Each base
    // statement ends with "AND " so that ofWork() completes it.
    const QString query =
        m_work == EventWork::Point
            ? QStringLiteral("SELECT A.DATE_EV,A.TYPE_EV,B.NOM_EV,A.CODE_PTM,A.COM_EV,A.FINALITE"
                             " FROM T_EVT_PTM A,L_TYPE_EVT B WHERE (A.TYPE_EV = B.TYPE_EV) AND ")
            : QStringLiteral("SELECT A.DATE_EV,A.TYPE_EV,B.NOM_EV,A.CODE_OUVR,A.TYPE_OUVRAGE,A.TYPE_OUVRAGE_LOC,"
                             "A.COM_EV,A.FINALITE FROM T_EVENEMENT A,L_TYPE_EVT B WHERE (A.TYPE_EV = B.TYPE_EV) AND ");
    // A.DATE_EV is a timestamp, so a selected year is bounded from 1 January to 31 December.
    return JournalList(query + ofWork(QStringLiteral("A.")), QStringLiteral("ORDER BY A.DATE_EV,A.TYPE_EV"),
                       workParams(), QStringLiteral("A.DATE_EV"), YearColumn::Timestamp);
}

QString EventJournal::typeCondition()
{
    // Starts with " AND" because it is passed as `extra` to JournalList::sql(), after the base
    // conditions; the caller binds TYPE_FILTRE.
    return QStringLiteral(" AND (A.TYPE_EV = :TYPE_FILTRE)");
}

QStringList EventJournal::locateFields() const
{
    // The order of these fields is the order of the values that locateValues() returns.
    if (m_work == EventWork::Point)
        return {QStringLiteral("CODE_PTM"), QStringLiteral("DATE_EV"), QStringLiteral("FINALITE")};
    return {QStringLiteral("CODE_OUVR"), QStringLiteral("TYPE_OUVRAGE"), QStringLiteral("TYPE_OUVRAGE_LOC"),
            QStringLiteral("DATE_EV"), QStringLiteral("FINALITE")};
}

QVariantList EventJournal::locateValues(const QDate& day) const
{
    // Only the day is matched, at midnight, with no type, so the first row of that day is found.
    const QVariant when = db::naiveDateTime(day);
    if (m_work == EventWork::Point)
        return {m_codePtm, when, QStringLiteral("1")};
    return {m_code, typeOuvrage(), typeOuvrageLoc(), when, QStringLiteral("1")};
}

QList<int> EventJournal::readYears() const
{
    // There is no join with L_TYPE_EVT here, so years of unlisted events count too.
    db::Query q(m_connection, QStringLiteral("SELECT DISTINCT DATE_EV FROM %1 WHERE %2 ORDER BY DATE_EV DESC")
                                  .arg(m_work == EventWork::Point ? QStringLiteral("T_EVT_PTM")
                                                                  : QStringLiteral("T_EVENEMENT"),
                                       ofWork(QString())));
    q.bind(workParams());
    q.open();
    QList<int> years;
    // Rows are newest first, so the list of unique years stays newest first. For example,
    // 2024-03-01, 2024-01-05 and 2023-12-31 give [2024, 2023].
    for (q.first(); !q.eof(); q.next()) {
        const int y = q[QStringLiteral("DATE_EV")].toDateTime().date().year();
        if (!years.contains(y))
            years.append(y);
    }
    return years;
}

std::optional<Event> EventJournal::read(const EventKey& key) const
{
    db::Query q(m_connection, QStringLiteral("SELECT DATE_EV,COM_EV,TYPE_EV FROM %1 WHERE %2 AND (TYPE_EV = :TYPE_EV)"
                                             " AND (DATE_EV = :DATE_EV)")
                                  .arg(m_work == EventWork::Point ? QStringLiteral("T_EVT_PTM")
                                                                  : QStringLiteral("T_EVENEMENT"),
                                       ofWork(QString())));
    q.bind(workParams());
    q.bind(QStringLiteral("TYPE_EV"), key.type);
    // The key's full timestamp is bound, so the time of day must match the stored DATE_EV.
    q.bind(QStringLiteral("DATE_EV"), key.day);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return Event{q[QStringLiteral("DATE_EV")].toDateTime().date(), q[QStringLiteral("TYPE_EV")].toString(),
                 q[QStringLiteral("COM_EV")].toString()};
}

EventSave EventJournal::save(const Event& entry, const std::optional<EventKey>& former)
{
    // The date is checked before the type, and neither check touches the database when it fails.
    if (!entry.day.isValid() || entry.day < kFirstDay)
        return {EventSave::Status::DateRequired, QString::fromUtf8(kEventDateRequired)};
    if (entry.type.isEmpty())
        return {EventSave::Status::TypeRequired, QString::fromUtf8(anyEventType() ? kEventTypeRequired : kNoEventType)};
    const bool point = m_work == EventWork::Point;
    const QString table = point ? QStringLiteral("T_EVT_PTM") : QStringLiteral("T_EVENEMENT");
    // The work's parameters are included because the UPDATE's WHERE, built by ofWork(), needs
    // them.
    db::Params p = workParams();
    p.insert(QStringLiteral("DATE_EV"), db::naiveDateTime(entry.day));
    p.insert(QStringLiteral("TYPE_EV"), entry.type);
    p.insert(QStringLiteral("COM_EV"), entry.comment);
    const EventSave outcome = write(m_connection, [&] {
        if (former) {
            // The former key selects the row, so its date and type can both change; a new key that
            // hits another event comes back as Taken.
            p.insert(QStringLiteral("OLD_DATE_EV"), former->day);
            p.insert(QStringLiteral("OLD_TYPE_EV"), former->type);
            m_connection.execOne(QStringLiteral("UPDATE %1 SET DATE_EV = :DATE_EV,TYPE_EV = :TYPE_EV,COM_EV = :COM_EV,"
                                             "DECLASS_EVT = 'N' WHERE %2 AND (DATE_EV = :OLD_DATE_EV)"
                                             " AND (TYPE_EV = :OLD_TYPE_EV)")
                                  .arg(table, ofWork(QString())),
                              p);
        } else if (point) {
            // FINALITE '1' matches the ofWork() filter, so the new row is listed and counted.
            m_connection.exec(QStringLiteral("INSERT INTO T_EVT_PTM (DATE_EV,TYPE_EV,COM_EV,CODE_PTM,FINALITE,"
                                             "DECLASS_EVT) VALUES (:DATE_EV,:TYPE_EV,:COM_EV,:CODE_PTM,'1','N')"),
                              p);
        } else {
            m_connection.exec(QStringLiteral("INSERT INTO T_EVENEMENT (DATE_EV,TYPE_EV,COM_EV,DECLASS_EVT,CODE_OUVR,"
                                             "TYPE_OUVRAGE,TYPE_OUVRAGE_LOC,FINALITE) VALUES (:DATE_EV,:TYPE_EV,"
                                             ":COM_EV,'N',:CODE_OUVR,:TYPE_OUVRAGE,:TYPE_OUVRAGE_LOC,'1')"),
                              p);
        }
    });
    // On a refusal the journal is left unchanged: it is not marked modified, and the span and
    // lastDate stay as they were.
    if (!outcome.saved())
        return outcome;
    m_modified = true;
    m_span.widen(entry.day);
    // Both ends of a move are recomputed. For example, moving an event from 3 March to 10 March
    // widens the span over 3–10 March.
    if (former)
        m_span.widen(former->day.date());
    // The next new event proposes this day.
    m_lastDate = entry.day;
    return outcome;
}

bool EventJournal::remove(const EventKey& key, QString* error)
{
    db::Params p = workParams();
    p.insert(QStringLiteral("TYPE_EV"), key.type);
    p.insert(QStringLiteral("DATE_EV"), key.day);
    // trySavepoint returns false and fills `error` when the database refuses; the journal state
    // then stays untouched.
    const bool deleted = db::trySavepoint(
        m_connection,
        [&] {
            m_connection.exec(QStringLiteral("DELETE FROM %1 WHERE %2 AND (TYPE_EV = :TYPE_EV) AND (DATE_EV = :DATE_EV)")
                                  .arg(m_work == EventWork::Point ? QStringLiteral("T_EVT_PTM")
                                                                  : QStringLiteral("T_EVENEMENT"),
                                       ofWork(QString())),
                              p);
        },
        error);
    if (deleted) {
        m_span.widen(key.day.date());
        m_modified = true;
    }
    return deleted;
}

void EventJournal::copied(const QDate& from, const QDate& until)
{
    m_modified = true;
    // The copy writes only the days after its source. For example, from 5 January until 8 January
    // widens the span from 6 to 8 January.
    m_span.widen(from.addDays(1));
    m_span.widen(until);
}

QStringList EventJournal::plantsToRecompute() const
{
    // A plant recomputes itself; a network or a point recomputes the plants whose SY_SANDRE is the
    // work's code.
    if (m_work == EventWork::Plant)
        return {m_code};
    // An empty code, such as a point whose row was not found, must not query, because close()
    // treats an empty list as nothing to do.
    if (m_code.isEmpty())
        return {};
    db::Query q(m_connection, QStringLiteral("SELECT S_ID FROM T_STEP WHERE (SY_SANDRE = :SY_SANDRE) ORDER BY S_ID"));
    q.bind(QStringLiteral("SY_SANDRE"), m_code);
    q.open();
    QStringList plants;
    for (q.first(); !q.eof(); q.next())
        plants.append(q[QStringLiteral("S_ID")].toString());
    return plants;
}

void EventJournal::close()
{
    // An empty calculGlobal disables the recomputation altogether.
    if (!m_modified || !m_computations.calculGlobal)
        return;
    const QStringList plants = plantsToRecompute();
    // An empty selection would be every plant.
    if (plants.isEmpty())
        return;
    // Both Network and Point rebuild the collection-system days.
    m_computations.calculGlobal(m_connection, plants, m_span.first(), m_span.last(), m_work != EventWork::Plant);
}

EventSave copyEvent(db::Connection& connection, const EventCopySource& source, const QDate& until)
{
    const QDate from = source.day.date();
    // For example, a source on 5 January with an end of 5 January or earlier is refused before any
    // write.
    if (!until.isValid() || until <= from)
        return {EventSave::Status::PeriodInvalid, QString::fromUtf8(kCopyPeriod)};
    const db::Params p{
        {QStringLiteral("CODE_OUVR"), source.code},
        {QStringLiteral("TYPE_OUVRAGE"), source.typeOuvrage},
        {QStringLiteral("TYPE_OUVRAGE_LOC"),
         source.typeOuvrage == QLatin1String("STEP") ? QStringLiteral("3") : QStringLiteral("2")},
        {QStringLiteral("DU"), source.day},
        {QStringLiteral("JUSQUE"), db::naiveDateTime(until, source.day.time())},
        {QStringLiteral("TYPE_EV"), source.type},
        {QStringLiteral("COM_EV"), source.comment},
        {QStringLiteral("FINALITE"), source.finalite},
    };
    // Every day after the source's, at its time of day; the days that hold
    // an event of that type already keep theirs.
    return write(connection, [&] {
        // The casts give the bound parameters types inside INSERT … SELECT. ON CONFLICT DO NOTHING
        // skips the days that already hold the key, so the rest are still inserted.
        connection.exec(
            QStringLiteral("INSERT INTO T_EVENEMENT (CODE_OUVR,TYPE_OUVRAGE,TYPE_OUVRAGE_LOC,DATE_EV,TYPE_EV,COM_EV,"
                           "FINALITE,DECLASS_EVT) SELECT CAST(:CODE_OUVR AS VARCHAR),CAST(:TYPE_OUVRAGE AS VARCHAR),"
                           "CAST(:TYPE_OUVRAGE_LOC AS VARCHAR),D.DAY,CAST(:TYPE_EV AS VARCHAR),CAST(:COM_EV AS TEXT),"
                           "CAST(:FINALITE AS VARCHAR),'N' FROM GENERATE_SERIES(CAST(:DU AS TIMESTAMP) + INTERVAL '1 day',"
                           " CAST(:JUSQUE AS TIMESTAMP), INTERVAL '1 day') AS D(DAY) ON CONFLICT DO NOTHING"),
            p);
    }, false);
}

} // namespace quendal::journal
