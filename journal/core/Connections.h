#pragma once

// The connections of a work and the quantity rows recorded against them.
//
// What leaves a work (a plant, or the collection system of a plant) goes
// to a connection of T_CONNEXION, identified by five columns: the upstream
// work (CODE_OUVRAGE_AMONT, TYPE_OUVRAGE_AMONT "4" for a plant, "3" for a
// collection system), the destination kind (TYPE_OUVRAGE_AVAL), the nature
// of the flow (NATURE_FLUX, "2" for sludge) and the receiving works
// (CODE_OUVRAGE_AVAL, "000000000000" when none is named). Sludge quantities
// are rows of T_DEST_BOUES (PERIODE "1" dated, "365" a yearly total on 31
// December), by-products rows of T_SOUS_PRODUITS (parameter "1099").
//
// The sludge and by-product windows find a connection before they create
// one, so that each five-tuple has one row; where duplicates exist anyway
// (two workstations at the same moment, other writers), the lowest code is
// used. A connection lives as long as a quantity row points to it: the
// windows remove the connections of their work left without rows. Every
// value is bound.

#include "journal/core/Destinations.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>

namespace quendal::db {
class Query;
}

namespace quendal::journal {

// The work a window records for.
struct Work {
    // The plant's S_ID (the window's argument).
    QString step;
    // CODE_OUVRAGE_AMONT: the plant's S_ID, or its collection system's
    // SY_SANDRE.
    QString code;
    // TYPE_OUVRAGE_AMONT: "4" plant, "3" collection system.
    QString type;
    // S_NOM or SY_LIBELLE, for the caption.
    QString name;

    bool isCollectionSystem() const { return type == QLatin1String("3"); }
};

// The plant `step` as a work, and its collection system (empty code and
// name when the plant has none, or no row).
Work plantWork(db::Connection& connection, const QString& step);
Work collectionSystemWork(db::Connection& connection, const QString& step);
// The one or the other.
Work workOf(db::Connection& connection, const QString& step, bool collectionSystem);

// The work as the upstream end of its connections: ":AMONT" and
// ":TYPE_AMONT".
db::Params upstreamParams(const Work& work);

// Goes through the rows of `q` (open, lowest connection first, with their
// TYPE_OUVRAGE_AVAL): `read` is called at the first row of each kind of
// `kinds` with the kind's place; a later row of the same kind (imported) and
// the rows of other kinds are passed over.
void readKindRows(db::Query& q, std::span<const DestinationKind> kinds, const std::function<void(std::size_t)>& read);

// The quantity rows a window keeps.
enum class Quantities {
    DatedSludge,  // T_DEST_BOUES, PERIODE "1"
    YearlySludge, // T_DEST_BOUES, PERIODE "365"
    ByProducts,   // T_SOUS_PRODUITS, parameter "1099"
};

// The receiving-works and quantity routines of one window, over its work.
class Connections {
public:
    Connections(db::Connection& connection, Work work, Quantities quantities);

    db::Connection& connection() const { return m_connection; }
    const Work& work() const { return m_work; }
    Quantities quantities() const { return m_quantities; }
    // "1" or "365" for sludge; "1" (the column's default) for by-products.
    QString periode() const;

    // The connection of the work to kind `aDestination` for nature `aFlux`
    // and receiving code `aStep`, compared exactly (case included); the
    // lowest of duplicates; -1 when there is none.
    int GetConnexion(const QString& aDestination, const QString& aFlux, const QString& aStep) const;
    // Creates that connection and gives its code.
    int CreateConnexion(const QString& aDestination, const QString& aFlux, const QString& aStep);
    // The connection, created when missing.
    int connexion(const QString& aDestination, const QString& aFlux, const QString& aStep);

    // The quantity rows, entered ("SAISIE" "O").
    void CreateDestinationBoue(int connexion, const QDateTime& date, const DatedLine& line);
    void CreateDestinationBoue365(int connexion, const QDateTime& date, double proportionMS, double ms);
    void CreateDestinationSousProduit(int connexion, const QDateTime& date, double mass, double proportion);

    // CanUpdateRecords: true when the work has no row at `date` (sludge of
    // the window's period; by-products of nature `aFlux`, any parameter and
    // origin).
    bool isFree(const QDateTime& date, const QString& aFlux = {}) const;
    // The rows an entry group showed, before it is written again: the rows
    // at `date` (and of nature `aFlux`) of the connections of kinds `kinds`;
    // for by-products only parameter "1099". Other rows of that date stay.
    qint64 deleteEntryRows(const QDateTime& date, const QStringList& kinds, const QString& aFlux = {});
    // Every row at `date` (and of nature `aFlux`), whatever its kind,
    // parameter or origin: a deletion from the list.
    qint64 deleteAllRows(const QDateTime& date, const QString& aFlux = {});
    // Removes the work's connections of nature `aFlux` ("2": sludge) that
    // no quantity row of any period uses.
    qint64 removeOrphans(const QString& aFlux);

    // The receiving code each sludge kind named last, from the latest row
    // of the window's period (kinds without one are absent).
    QHash<QString, QString> defaultSludgeCodes() const;
    // The receiving code of the latest by-product row that names one,
    // whatever its kind and nature; empty when none.
    QString defaultByProductCode() const;

private:
    db::Connection& m_connection;
    Work m_work;
    Quantities m_quantities;
};

} // namespace quendal::journal
