/*
 * Describes a plant or its collection system as a Work read from T_STEP, then lets one window keep
 * that work's T_CONNEXION rows and the quantity rows written against them. A connection is found
 * or created from the work plus kind, flow nature and receiving code; the sludge or by-product
 * rows then refer to its code. The Quantities mode chosen at construction picks the quantity table
 * and, for sludge, the PERIODE that the checks, deletions and default codes filter on. A window
 * writes a connection before its rows, deletes the rows a date showed before writing them again,
 * and removes orphan connections after deletions.
 */
#include "journal/core/Connections.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"

#include <utility>

namespace quendal::journal {

namespace {

// Shared parameter names, so the placeholders built by connectionsOf and the values from
// upstreamParams and connectionParams always match.
const QString kAmont = QStringLiteral("AMONT");
const QString kTypeAmont = QStringLiteral("TYPE_AMONT");

// The work's connections of one nature, as a condition on T_CONNEXION.
QString connectionsOf(const QString& alias)
{
    // The alias fills all three %1, e.g. "B" gives "(B.CODE_OUVRAGE_AMONT = :AMONT) AND …";
    // callers must bind AMONT, TYPE_AMONT and FLUX.
    return QStringLiteral("(%1.CODE_OUVRAGE_AMONT = :AMONT) AND (%1.TYPE_OUVRAGE_AMONT = :TYPE_AMONT)"
                          " AND (%1.NATURE_FLUX = :FLUX)")
        .arg(alias);
}

// The five columns of one connection.
db::Params connectionParams(const Work& work, const QString& kind, const QString& flux, const QString& aval)
{
    // KIND and AVAL serve only GetConnexion's extra conditions and the inserts; other queries
    // build their params from upstreamParams instead.
    return {{kAmont, work.code},
            {kTypeAmont, work.type},
            {QStringLiteral("KIND"), kind},
            {QStringLiteral("FLUX"), flux},
            {QStringLiteral("AVAL"), aval}};
}

} // namespace

Work plantWork(db::Connection& connection, const QString& step)
{
    // The plant's code is its id; the name stays empty when T_STEP has no row, as a NULL scalar
    // turns into an empty string.
    Work w{step, step, QStringLiteral("4"), {}};
    w.name = connection.scalar(QStringLiteral("SELECT S_NOM FROM T_STEP WHERE (S_ID = :S_ID)"),
                               {{QStringLiteral("S_ID"), step}})
                 .toString();
    return w;
}

Work collectionSystemWork(db::Connection& connection, const QString& step)
{
    // The code stays empty until a row is found, and also when SY_SANDRE is NULL.
    Work w{step, {}, QStringLiteral("3"), {}};
    db::Query q(connection, QStringLiteral("SELECT SY_LIBELLE,SY_SANDRE FROM T_STEP WHERE (S_ID = :S_ID)"));
    q.bind(QStringLiteral("S_ID"), step);
    q.open();
    if (!q.isEmpty()) {
        w.code = q[QStringLiteral("SY_SANDRE")].toString();
        w.name = q[QStringLiteral("SY_LIBELLE")].toString();
    }
    return w;
}

Work workOf(db::Connection& connection, const QString& step, bool collectionSystem)
{
    return collectionSystem ? collectionSystemWork(connection, step) : plantWork(connection, step);
}

db::Params upstreamParams(const Work& work)
{
    return {{kAmont, work.code}, {kTypeAmont, work.type}};
}

void readKindRows(db::Query& q, std::span<const DestinationKind> kinds, const std::function<void(std::size_t)>& read)
{
    // One flag per kind: since the caller orders rows by lowest connection first, only that row of
    // a kind reaches `read`.
    std::vector<bool> shown(kinds.size(), false);
    for (q.first(); !q.eof(); q.next()) {
        const int i = indexOfKind(kinds, q[QStringLiteral("TYPE_OUVRAGE_AVAL")].toString());
        // i < 0 is a kind missing from `kinds`; a set flag means a later duplicate of a kind
        // already read.
        if (i < 0 || shown[std::size_t(i)])
            continue;
        shown[std::size_t(i)] = true;
        read(std::size_t(i));
    }
}

Connections::Connections(db::Connection& connection, Work work, Quantities quantities)
    : m_connection(connection), m_work(std::move(work)), m_quantities(quantities)
{
}

QString Connections::periode() const
{
    // Dated sludge and by-products both give "1"; only yearly sludge gives "365".
    return m_quantities == Quantities::YearlySludge ? QStringLiteral("365") : QStringLiteral("1");
}

int Connections::GetConnexion(const QString& aDestination, const QString& aFlux, const QString& aStep) const
{
    db::Params p = connectionParams(m_work, aDestination, aFlux, aStep);
    // MIN picks the lowest code among duplicates and is NULL when no connection matches, which
    // becomes -1.
    const QVariant code = m_connection.scalar(
        QStringLiteral("SELECT MIN(A.CODE_CONNEXION) FROM T_CONNEXION A WHERE ") + connectionsOf(QStringLiteral("A")) +
            QStringLiteral(" AND (A.TYPE_OUVRAGE_AVAL = :KIND) AND (A.CODE_OUVRAGE_AVAL = :AVAL)"),
        p);
    return code.isNull() ? -1 : int(db::toInteger(code));
}

int Connections::CreateConnexion(const QString& aDestination, const QString& aFlux, const QString& aStep)
{
    // The plant's insert has no :TYPE_AMONT placeholder, so that value is removed below to keep
    // the params in step with the statement.
    db::Params p = connectionParams(m_work, aDestination, aFlux, aStep);
    // A plant's connection takes the column's default kind ("4"); a
    // collection system's is written "3".
    const QString sql =
        m_work.isCollectionSystem()
            ? QStringLiteral("INSERT INTO T_CONNEXION (CODE_OUVRAGE_AMONT,TYPE_OUVRAGE_AMONT,TYPE_OUVRAGE_AVAL,"
                             "NATURE_FLUX,CODE_OUVRAGE_AVAL) VALUES (:AMONT,:TYPE_AMONT,:KIND,:FLUX,:AVAL)"
                             " RETURNING CODE_CONNEXION")
            : QStringLiteral("INSERT INTO T_CONNEXION (CODE_OUVRAGE_AMONT,TYPE_OUVRAGE_AVAL,NATURE_FLUX,"
                             "CODE_OUVRAGE_AVAL) VALUES (:AMONT,:KIND,:FLUX,:AVAL) RETURNING CODE_CONNEXION");
    if (!m_work.isCollectionSystem())
        p.remove(kTypeAmont);
    return int(db::toInteger(m_connection.scalar(sql, p)));
}

int Connections::connexion(const QString& aDestination, const QString& aFlux, const QString& aStep)
{
    const int found = GetConnexion(aDestination, aFlux, aStep);
    // A lookup result of -1 is what triggers creation; otherwise the existing code is reused.
    return found >= 0 ? found : CreateConnexion(aDestination, aFlux, aStep);
}

void Connections::CreateDestinationBoue(int connexion, const QDateTime& date, const DatedLine& line)
{
    // SAISIE and PERIODE are literals: these rows are always entered and dated, whatever the
    // Quantities mode.
    m_connection.exec(
        QStringLiteral("INSERT INTO T_DEST_BOUES (CODE_CONNEXION,DATE_DEBUT,PROPORTION_L,PROPORTION_S,PROPORTION_MS,"
                       "VOLUME,MASSE,MS,SICCITE,CONCENTRATION,SAISIE,PERIODE) VALUES (:CODE_CONNEXION,:DATE_DEBUT,:PL,"
                       ":PS,:PMS,:VOLUME,:MASSE,:MS,:SICCITE,:CONCENTRATION,'O','1')"),
        {{QStringLiteral("CODE_CONNEXION"), connexion},
         {QStringLiteral("DATE_DEBUT"), date},
         {QStringLiteral("PL"), line.proportionLiquide},
         {QStringLiteral("PS"), line.proportionSolide},
         {QStringLiteral("PMS"), line.proportionMatiereSeche},
         {QStringLiteral("VOLUME"), line.volume},
         {QStringLiteral("MASSE"), line.masse},
         {QStringLiteral("MS"), line.matiereSeche},
         {QStringLiteral("SICCITE"), line.siccite},
         {QStringLiteral("CONCENTRATION"), line.concentration}});
}

void Connections::CreateDestinationBoue365(int connexion, const QDateTime& date, double proportionMS, double ms)
{
    // Only the dry-matter share and mass are written; the other quantity columns are left out of
    // the insert.
    m_connection.exec(QStringLiteral("INSERT INTO T_DEST_BOUES (CODE_CONNEXION,DATE_DEBUT,PROPORTION_MS,MS,SAISIE,"
                                     "PERIODE) VALUES (:CODE_CONNEXION,:DATE_DEBUT,:PMS,:MS,'O','365')"),
                      {{QStringLiteral("CODE_CONNEXION"), connexion},
                       {QStringLiteral("DATE_DEBUT"), date},
                       {QStringLiteral("PMS"), proportionMS},
                       {QStringLiteral("MS"), ms}});
}

void Connections::CreateDestinationSousProduit(int connexion, const QDateTime& date, double mass, double proportion)
{
    // The mass goes to VAL_CARACT under the literal parameter "1099".
    m_connection.exec(QStringLiteral("INSERT INTO T_SOUS_PRODUITS (CODE_CONNEXION,DATE_DEBUT,CODE_PARAM,VAL_CARACT,"
                                     "PROPORTION,SAISIE) VALUES (:CODE_CONNEXION,:DATE_DEBUT,'1099',:V,:P,'O')"),
                      {{QStringLiteral("CODE_CONNEXION"), connexion},
                       {QStringLiteral("DATE_DEBUT"), date},
                       {QStringLiteral("V"), mass},
                       {QStringLiteral("P"), proportion}});
}

bool Connections::isFree(const QDateTime& date, const QString& aFlux) const
{
    db::Params p = upstreamParams(m_work);
    p.insert(QStringLiteral("DATE_DEBUT"), date);
    QString sql;
    // By-products are checked on the given nature with no CODE_PARAM filter; sludge always uses
    // nature "2" and the window's period.
    if (m_quantities == Quantities::ByProducts) {
        p.insert(QStringLiteral("FLUX"), aFlux);
        sql = QStringLiteral("SELECT 1 FROM T_SOUS_PRODUITS A,T_CONNEXION B WHERE (A.CODE_CONNEXION = B.CODE_CONNEXION)"
                             " AND (A.DATE_DEBUT = :DATE_DEBUT) AND ") +
              connectionsOf(QStringLiteral("B")) + QStringLiteral(" LIMIT 1");
    } else {
        p.insert(QStringLiteral("FLUX"), QString::fromLatin1(flux::Sludge));
        p.insert(QStringLiteral("PERIODE"), periode());
        sql = QStringLiteral("SELECT 1 FROM T_DEST_BOUES A,T_CONNEXION B WHERE (A.CODE_CONNEXION = B.CODE_CONNEXION)"
                             " AND (A.PERIODE = :PERIODE) AND (A.DATE_DEBUT = :DATE_DEBUT) AND ") +
              connectionsOf(QStringLiteral("B")) + QStringLiteral(" LIMIT 1");
    }
    // SELECT 1 … LIMIT 1 returns NULL when no row exists, so a NULL result means free.
    return m_connection.scalar(sql, p).isNull();
}

qint64 Connections::deleteEntryRows(const QDateTime& date, const QStringList& kinds, const QString& aFlux)
{
    db::Params p = upstreamParams(m_work);
    p.insert(QStringLiteral("DATE_DEBUT"), date);
    // The kind codes are bound as one list and matched with = ANY, so one statement covers every
    // kind of the group.
    p.insert(QStringLiteral("KINDS"), kinds);
    const QString ofKinds = QStringLiteral("(CODE_CONNEXION IN (SELECT B.CODE_CONNEXION FROM T_CONNEXION B WHERE ") +
                            connectionsOf(QStringLiteral("B")) +
                            QStringLiteral(" AND (B.TYPE_OUVRAGE_AVAL = ANY(:KINDS))))");
    if (m_quantities == Quantities::ByProducts) {
        p.insert(QStringLiteral("FLUX"), aFlux);
        // Only "1099" rows go, so other parameters of the same date survive a rewrite.
        return m_connection.exec(QStringLiteral("DELETE FROM T_SOUS_PRODUITS WHERE (CODE_PARAM = '1099')"
                                                " AND (DATE_DEBUT = :DATE_DEBUT) AND ") +
                                     ofKinds,
                                 p);
    }
    p.insert(QStringLiteral("FLUX"), QString::fromLatin1(flux::Sludge));
    p.insert(QStringLiteral("PERIODE"), periode());
    return m_connection.exec(
        QStringLiteral("DELETE FROM T_DEST_BOUES WHERE (PERIODE = :PERIODE) AND (DATE_DEBUT = :DATE_DEBUT) AND ") +
            ofKinds,
        p);
}

qint64 Connections::deleteAllRows(const QDateTime& date, const QString& aFlux)
{
    db::Params p = upstreamParams(m_work);
    p.insert(QStringLiteral("DATE_DEBUT"), date);
    // No kind filter here, unlike deleteEntryRows: every connection of the work and nature
    // qualifies.
    const QString ofWork = QStringLiteral("(CODE_CONNEXION IN (SELECT B.CODE_CONNEXION FROM T_CONNEXION B WHERE ") +
                           connectionsOf(QStringLiteral("B")) + QStringLiteral("))");
    if (m_quantities == Quantities::ByProducts) {
        p.insert(QStringLiteral("FLUX"), aFlux);
        // No CODE_PARAM filter, so by-product rows of any parameter at that date are deleted.
        return m_connection.exec(QStringLiteral("DELETE FROM T_SOUS_PRODUITS WHERE (DATE_DEBUT = :DATE_DEBUT) AND ") +
                                     ofWork,
                                 p);
    }
    p.insert(QStringLiteral("FLUX"), QString::fromLatin1(flux::Sludge));
    p.insert(QStringLiteral("PERIODE"), periode());
    return m_connection.exec(
        QStringLiteral("DELETE FROM T_DEST_BOUES WHERE (PERIODE = :PERIODE) AND (DATE_DEBUT = :DATE_DEBUT) AND ") +
            ofWork,
        p);
}

qint64 Connections::removeOrphans(const QString& aFlux)
{
    db::Params p = upstreamParams(m_work);
    p.insert(QStringLiteral("FLUX"), aFlux);
    // The table follows the nature, not the window's mode: "2" checks T_DEST_BOUES, any other
    // nature such as "3" checks T_SOUS_PRODUITS.
    const QString rows =
        aFlux == QLatin1String(flux::Sludge) ? QStringLiteral("T_DEST_BOUES") : QStringLiteral("T_SOUS_PRODUITS");
    // No PERIODE filter in the subquery, so a yearly row keeps a connection used by dated rows
    // alive, and the reverse.
    return m_connection.exec(QStringLiteral("DELETE FROM T_CONNEXION A WHERE ") + connectionsOf(QStringLiteral("A")) +
                                 QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 R WHERE (R.CODE_CONNEXION ="
                                                " A.CODE_CONNEXION))")
                                     .arg(rows),
                             p);
}

QHash<QString, QString> Connections::defaultSludgeCodes() const
{
    db::Params p = upstreamParams(m_work);
    p.insert(QStringLiteral("FLUX"), QString::fromLatin1(flux::Sludge));
    p.insert(QStringLiteral("PERIODE"), periode());
    p.insert(QStringLiteral("NONE"), QString::fromLatin1(kNoReceivingWorks));
    // DISTINCT ON keeps the first row of each kind under this ORDER BY: the latest DATE_DEBUT, and
    // on equal dates the highest connection code.
    db::Query q(m_connection,
                QStringLiteral("SELECT DISTINCT ON (A.TYPE_OUVRAGE_AVAL) A.TYPE_OUVRAGE_AVAL,A.CODE_OUVRAGE_AVAL"
                               " FROM T_CONNEXION A,T_DEST_BOUES B WHERE (A.CODE_CONNEXION = B.CODE_CONNEXION)"
                               " AND (B.PERIODE = :PERIODE) AND (A.CODE_OUVRAGE_AVAL <> :NONE) AND ") +
                    connectionsOf(QStringLiteral("A")) +
                    QStringLiteral(" ORDER BY A.TYPE_OUVRAGE_AVAL,B.DATE_DEBUT DESC,A.CODE_CONNEXION DESC"));
    q.bind(p);
    q.open();
    QHash<QString, QString> codes;
    // DISTINCT ON yields one row per kind, so each insert adds a new key.
    for (q.first(); !q.eof(); q.next())
        codes.insert(q[QStringLiteral("TYPE_OUVRAGE_AVAL")].toString(), q[QStringLiteral("CODE_OUVRAGE_AVAL")].toString());
    return codes;
}

QString Connections::defaultByProductCode() const
{
    db::Params p = upstreamParams(m_work);
    p.insert(QStringLiteral("SLUDGE"), QString::fromLatin1(flux::Sludge));
    p.insert(QStringLiteral("NONE"), QString::fromLatin1(kNoReceivingWorks));
    // Written without connectionsOf: any nature but sludge qualifies, latest date first, the
    // highest connection on ties; no row gives NULL, hence an empty string.
    return m_connection
        .scalar(QStringLiteral("SELECT A.CODE_OUVRAGE_AVAL FROM T_CONNEXION A,T_SOUS_PRODUITS B"
                               " WHERE (A.CODE_CONNEXION = B.CODE_CONNEXION) AND (A.CODE_OUVRAGE_AVAL <> :NONE)"
                               " AND (A.CODE_OUVRAGE_AMONT = :AMONT) AND (A.TYPE_OUVRAGE_AMONT = :TYPE_AMONT)"
                               " AND (A.NATURE_FLUX <> :SLUDGE) ORDER BY B.DATE_DEBUT DESC,A.CODE_CONNEXION DESC"
                               " LIMIT 1"),
                p)
        .toString();
}

} // namespace quendal::journal
