/*
 * Stores the dated comments of one work in T_COMMENTAIRE. The constructor resolves the work's code
 * and name once, and every list, year and date query then narrows the table through the condition
 * of ofWork(), bound with workParams(), so those two must keep the same placeholders. read(), and
 * the update and delete of save() and remove(), find a row by CODE_COMMENTAIRE alone. save()
 * checks the entry before any SQL and reports each outcome, database refusals included, as a
 * CommentSave status instead of letting the exception through.
 */
#include "journal/core/CommentJournal.h"

#include "journal/core/Connections.h"
#include "journal/core/Validation.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace quendal::journal {

namespace {

// Days before this one count as missing: save() gives them the same status as an invalid date.
const QDate kFirstDay(1950, 1, 1);

} // namespace

CommentJournal::CommentJournal(db::Connection& connection, bool network, const QString& step)
    : m_connection(connection), m_network(network)
{
    // For a collection system the code is the plant's SY_SANDRE, empty when T_STEP has no row for
    // the plant; for a plant it is the plant's id itself.
    const Work work = workOf(connection, step, network);
    m_code = work.code;
    m_name = work.name;
}

QString CommentJournal::ofWork() const
{
    // Three named placeholders, bound by workParams(); the finality is a literal, so it needs no
    // bound value.
    return QStringLiteral("(CODE_OUVRAGE = :CODE_OUVRAGE) AND (TYPE_OUVRAGE = :TYPE_OUVRAGE)"
                          " AND (TYPE_OUVRAGE_LOC = :TYPE_OUVRAGE_LOC) AND (FINALITE = '1')");
}

db::Params CommentJournal::workParams() const
{
    return {{QStringLiteral("CODE_OUVRAGE"), m_code},
            {QStringLiteral("TYPE_OUVRAGE"), m_network ? QStringLiteral("COLL") : QStringLiteral("STEP")},
            {QStringLiteral("TYPE_OUVRAGE_LOC"), m_network ? QStringLiteral("2") : QStringLiteral("3")}};
}

QString CommentJournal::caption(int count) const
{
    const QString title = m_network ? QStringLiteral("Saisie des commentaires pour le système de collecte %1 - %2")
                                    : QStringLiteral("Saisie des commentaires pour la station %1 - %2");
    // The title's %1 and %2 take the code and the name; countCaption receives the count with the
    // singular and plural words.
    return countCaption(title.arg(m_code, m_name), count, QStringLiteral("Commentaire"),
                        QStringLiteral("Commentaires"));
}

JournalList CommentJournal::list() const
{
    // The year's bounds apply to the day of the period nearest to 1 January
    // of the year (the first day, the last day or that 1 January itself):
    // it falls in the year exactly when the period ends on or after 1
    // January and begins on or before 31 December.
    return JournalList(QStringLiteral("SELECT DATE_DEBUT,DATE_FIN,CODE_COMMENTAIRE FROM T_COMMENTAIRE WHERE ") +
                           ofWork(),
                       QStringLiteral("ORDER BY DATE_DEBUT,DATE_FIN,CODE_COMMENTAIRE"), workParams(),
                       QStringLiteral("GREATEST(DATE_DEBUT,LEAST(DATE_FIN,:DEBUT))"), YearColumn::Timestamp);
}

QList<int> CommentJournal::readYears() const
{
    // The condition is substituted twice, but its placeholders share names, so the one set from
    // workParams() binds both halves of the union. A comment from 2019 to 2021 yields 2019 and
    // 2021 only, not 2020.
    return readYearList(m_connection,
                        QStringLiteral("SELECT DISTINCT EXTRACT(YEAR FROM D)::INTEGER AS Y FROM"
                                       " (SELECT DATE_DEBUT AS D FROM T_COMMENTAIRE WHERE %1"
                                       " UNION ALL SELECT DATE_FIN FROM T_COMMENTAIRE WHERE %1) AS X"
                                       " WHERE D IS NOT NULL ORDER BY Y DESC")
                            .arg(ofWork()),
                        workParams(), QStringLiteral("Y"));
}

QDate CommentJournal::lastDate() const
{
    const QVariant latest = m_connection.scalar(
        QStringLiteral("SELECT MAX(DATE_DEBUT) FROM T_COMMENTAIRE WHERE ") + ofWork(), workParams());
    // MAX over no matching rows gives NULL, which is what selects today.
    return latest.isNull() ? QDate::currentDate() : db::toDateTime(latest).date();
}

std::optional<Comment> CommentJournal::read(int code) const
{
    // Looked up by code alone, not by this work; nullopt when no row has the code. A NULL date
    // would come back as an invalid QDate.
    db::Query q(m_connection, QStringLiteral("SELECT DATE_DEBUT,DATE_FIN,COMMENTAIRE FROM T_COMMENTAIRE"
                                             " WHERE (CODE_COMMENTAIRE = :CODE_COMMENTAIRE)"));
    q.bind(QStringLiteral("CODE_COMMENTAIRE"), code);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return Comment{q[QStringLiteral("DATE_DEBUT")].toDateTime().date(),
                   q[QStringLiteral("DATE_FIN")].toDateTime().date(), q[QStringLiteral("COMMENTAIRE")].toString()};
}

CommentSave CommentJournal::save(const Comment& comment, int code)
{
    using Status = CommentSave::Status;
    // The checks run in this order and stop at the first failure, so 31 December 1949 to 1 January
    // 1949 reports FirstRequired, not FirstAfterLast. Equal first and last days pass.
    if (!comment.debut.isValid() || comment.debut < kFirstDay)
        return {Status::FirstRequired, QString::fromUtf8(kCommentFirstRequired)};
    if (!comment.fin.isValid() || comment.fin < kFirstDay)
        return {Status::LastRequired, QString::fromUtf8(kCommentLastRequired)};
    if (comment.debut > comment.fin)
        return {Status::FirstAfterLast, QString::fromUtf8(kCommentOrder)};
    // Text made only of blanks, such as three spaces, is refused.
    if (comment.text.trimmed().isEmpty())
        return {Status::TextRequired, QString::fromUtf8(kCommentTextRequired)};

    db::Params p{{QStringLiteral("DATE_DEBUT"), db::naiveDateTime(comment.debut)},
                 {QStringLiteral("DATE_FIN"), db::naiveDateTime(comment.fin)},
                 {QStringLiteral("COMMENTAIRE"), comment.text}};
    try {
        db::Transaction transaction(m_connection);
        int saved = code;
        // Code 0 means a new comment: the update binds the code, the insert binds the work's three
        // values and the database returns the new code.
        if (code != 0) {
            p.insert(QStringLiteral("CODE_COMMENTAIRE"), code);
            m_connection.execOne(QStringLiteral("UPDATE T_COMMENTAIRE SET DATE_DEBUT = :DATE_DEBUT,DATE_FIN = :DATE_FIN,"
                                             "COMMENTAIRE = :COMMENTAIRE WHERE (CODE_COMMENTAIRE = :CODE_COMMENTAIRE)"),
                              p);
        } else {
            p.insert(workParams());
            saved = int(db::toInteger(m_connection.scalar(
                QStringLiteral("INSERT INTO T_COMMENTAIRE (CODE_OUVRAGE,TYPE_OUVRAGE,TYPE_OUVRAGE_LOC,DATE_DEBUT,"
                               "DATE_FIN,FINALITE,COMMENTAIRE) VALUES (:CODE_OUVRAGE,:TYPE_OUVRAGE,:TYPE_OUVRAGE_LOC,"
                               ":DATE_DEBUT,:DATE_FIN,'1',:COMMENTAIRE) RETURNING CODE_COMMENTAIRE"),
                p)));
        }
        // Commit is reached only when the write returned; an exception jumps to the handlers,
        // whose results leave the code at 0.
        transaction.commit();
        return {Status::Saved, QString(), saved};
    } catch (const db::RowGoneError& e) {
        // A RowGoneError becomes Gone with its own message rather than a generic failure.
        return {Status::Gone, e.message()};
    } catch (const db::DbError& e) {
        // This SQL state is the one reported as Taken, with the database's text put in the
        // message; every other DbError is Failed.
        if (e.sqlState() == QLatin1String("23505"))
            return {Status::Taken, QString::fromUtf8(kCommentTaken).arg(e.message())};
        return {Status::Failed, saveErrorMessage(e.message())};
    }
}

bool CommentJournal::remove(int code, QString* error)
{
    // The delete runs inside a savepoint, and the result and any message come from trySavepoint.
    // Like the update, it matches by code alone.
    return db::trySavepoint(
        m_connection,
        [&] {
            m_connection.exec(QStringLiteral("DELETE FROM T_COMMENTAIRE WHERE (CODE_COMMENTAIRE = :CODE_COMMENTAIRE)"),
                              {{QStringLiteral("CODE_COMMENTAIRE"), code}});
        },
        error);
}

} // namespace quendal::journal
