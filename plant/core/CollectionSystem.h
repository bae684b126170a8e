#pragma once

// The collection system of a plant: its SANDRE code T_STEP.SY_SANDRE, which
// every collection-system row carries instead of the plant's code (points,
// comments, events, connections, and through the points their measurements,
// network days and point events).
//
// Changing the code renames the system everywhere. Typing the code another
// plant holds attaches that system to this plant: the other plant loses it,
// its yearly conformity rows come over (only the years this plant lacks), and
// the plant's previous system is deleted. Each change is one transaction: it
// happens whole or not at all. A previous code that another plant still
// holds is neither renamed nor deleted: its rows stay with that plant.

#include <QString>

#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::plant {

// The longest collection-system code the tables hold.
inline constexpr int kCollectionSystemCodeLength = 12;

// Another plant holding a collection-system code.
struct CollectionSystemHolder {
    QString plant;   // S_ID
    QString name;    // S_NOM
    QString label;   // SY_LIBELLE
};

// The first plant other than `step` whose collection system is `code`.
std::optional<CollectionSystemHolder> collectionSystemHolder(db::Connection& c, const QString& step,
                                                             const QString& code);

// True when a plant other than `step` holds the code.
bool collectionSystemHeldElsewhere(db::Connection& c, const QString& step, const QString& code);

// True when the system's points carry measurements (plant-kind or network
// ones): deleting it destroys them.
bool collectionSystemHasMeasurements(db::Connection& c, const QString& code);

// Gives the plant the code `newCode` and moves the rows of `oldCode` to it
// (when `oldCode` is not empty and no other plant holds it). One transaction.
void renameCollectionSystem(db::Connection& c, const QString& step, const QString& oldCode, const QString& newCode);

// Attaches to the plant the system `newCode` of the plant `holder`: the
// holder's code and label are emptied, its T_CONF_RES_A rows of the years
// this plant has none come over, the plant takes the code and the label, and
// the rows of `oldCode` are deleted (when not empty and no other plant holds
// it). One transaction.
void attachCollectionSystem(db::Connection& c, const QString& step, const QString& oldCode, const QString& newCode,
                            const CollectionSystemHolder& holder);

} // namespace quendal::plant
