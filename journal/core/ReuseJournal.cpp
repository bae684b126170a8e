/*
 * Reads and writes a plant's yearly reuse volumes in T_REUT, one row per year and use. Every
 * statement binds S_ID through params(), and those touching T_REUT alone append kOfPlant so they
 * see only the plant's reuse rows. readYear places each row by its use's position in kReuseUses.
 * validate rewrites a year inside saveInTransaction, and remove deletes a year inside
 * deleteInTransaction. The plant's name is read once, by the constructor, for the title.
 */
#include "journal/core/ReuseJournal.h"

#include "platform/db/Query.h"

namespace quendal::journal {

namespace {

// Needs :S_ID bound. Shared by the year list, the read, the key check and both deletions so that
// all of them select the same set of rows.
const QString kOfPlant =
    QStringLiteral("(S_ID = :S_ID) AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3')");

// The codes in kReuseUses order, so a code's index here is its slot in ReuseVolumes: "GOLF" gives
// 2.
QStringList useCodes()
{
    QStringList codes;
    for (const ReuseUse& u : kReuseUses)
        codes.append(QString::fromLatin1(u.code));
    return codes;
}

} // namespace

ReuseJournal::ReuseJournal(db::Connection& connection, const QString& step) : m_connection(connection), m_step(step)
{
    m_name = connection.scalar(QStringLiteral("SELECT S_NOM FROM T_STEP WHERE (S_ID = :S_ID)"), params()).toString();
}

db::Params ReuseJournal::params() const
{
    return {{QStringLiteral("S_ID"), m_step}};
}

QString ReuseJournal::title() const
{
    return QStringLiteral("Saisie des reut pour la station %1 - %2").arg(m_step, m_name);
}

JournalList ReuseJournal::list() const
{
    // The inner join on L_TYPE_OUVR_VLC means a row whose TYPE_REUT has no label there is not
    // listed.
    return JournalList(QStringLiteral("SELECT A.ANNEE,B.LIBELLE,A.VALEUR_REUT FROM T_REUT A,L_TYPE_OUVR_VLC B"
                                      " WHERE (A.TYPE_REUT = B.CODE_TYPE_OUVRAGE) AND (A.TYPE_OUVRAGE = 'STEP')"
                                      " AND (A.TYPE_OUVRAGE_LOC = '3') AND (A.S_ID = :S_ID)"),
                       QStringLiteral("ORDER BY A.ANNEE,B.LIBELLE"), params(), QStringLiteral("A.ANNEE"),
                       YearColumn::Number);
}

QList<int> ReuseJournal::readYears() const
{
    return readYearList(m_connection,
                        QStringLiteral("SELECT DISTINCT ANNEE FROM T_REUT WHERE ") + kOfPlant +
                            QStringLiteral(" ORDER BY ANNEE DESC"),
                        params(), QStringLiteral("ANNEE"));
}

ReuseVolumes ReuseJournal::readYear(int year) const
{
    ReuseVolumes volumes{};
    db::Query q(m_connection,
                QStringLiteral("SELECT VALEUR_REUT,TYPE_REUT FROM T_REUT WHERE ") + kOfPlant +
                    QStringLiteral(" AND (ANNEE = :ANNEE)"));
    q.bind(params());
    q.bind(QStringLiteral("ANNEE"), year);
    q.open();
    const QStringList codes = useCodes();
    for (q.first(); !q.eof(); q.next()) {
        // A code outside the six gives -1 and is ignored; two rows of the same use leave the value
        // of the last one read.
        const int i = int(codes.indexOf(q[QStringLiteral("TYPE_REUT")].toString()));
        if (i >= 0)
            volumes[size_t(i)] = q[QStringLiteral("VALEUR_REUT")].toDouble();
    }
    return volumes;
}

Validation ReuseJournal::validate(int year, const ReuseVolumes& volumes, const std::optional<int>& former)
{
    // The all-zero check comes before any transaction, so a refusal for no value touches nothing.
    bool any = false;
    for (double v : volumes)
        any = any || v != 0;
    if (!any)
        return Validation::refused(Validation::Status::NoValue, QString::fromUtf8(kNoValue));
    return saveInTransaction(m_connection, [&] {
        db::Params p = params();
        p.insert(QStringLiteral("ANNEE"), year);
        // The key check is skipped only when the year is unchanged; moving 2021 to 2022 refuses if
        // 2022 already has any reuse row, even of a use outside the six.
        if ((!former || *former != year) &&
            !m_connection.scalar(QStringLiteral("SELECT 1 FROM T_REUT WHERE ") + kOfPlant +
                                     QStringLiteral(" AND (ANNEE = :ANNEE) LIMIT 1"),
                                 p)
                 .isNull())
            return Validation::refused(Validation::Status::KeyTaken, QString::fromUtf8(kKeyTaken));
        if (former) {
            // The uses the entry group showed; a row of another use stays.
            db::Params old = params();
            old.insert(QStringLiteral("ANNEE"), *former);
            old.insert(QStringLiteral("USES"), useCodes());
            m_connection.exec(QStringLiteral("DELETE FROM T_REUT WHERE ") + kOfPlant +
                                  QStringLiteral(" AND (ANNEE = :ANNEE) AND (TYPE_REUT = ANY(:USES))"),
                              old);
        }
        for (std::size_t i = 0; i < kReuseUses.size(); ++i) {
            // A zero volume writes no row; readYear then gives 0 for that use again.
            if (volumes[i] == 0)
                continue;
            db::Params row = p;
            row.insert(QStringLiteral("TYPE_REUT"), QString::fromLatin1(kReuseUses[i].code));
            row.insert(QStringLiteral("VALEUR_REUT"), volumes[i]);
            m_connection.exec(QStringLiteral("INSERT INTO T_REUT (S_ID,TYPE_OUVRAGE,TYPE_OUVRAGE_LOC,TYPE_REUT,ANNEE,"
                                             "VALEUR_REUT) VALUES (:S_ID,'STEP','3',:TYPE_REUT,:ANNEE,:VALEUR_REUT)"),
                              row);
        }
        // A default Validation is Saved, which lets saveInTransaction commit.
        return Validation{};
    });
}

void ReuseJournal::remove(int year)
{
    // Unlike validate, this removes rows of every TYPE_REUT for the year, not only the six uses.
    deleteInTransaction(m_connection, [&] {
        db::Params p = params();
        p.insert(QStringLiteral("ANNEE"), year);
        m_connection.exec(QStringLiteral("DELETE FROM T_REUT WHERE ") + kOfPlant + QStringLiteral(" AND (ANNEE = :ANNEE)"),
                          p);
    });
}

} // namespace quendal::journal
