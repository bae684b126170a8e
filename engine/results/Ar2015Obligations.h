#pragma once

// A plant's local obligations of one year (T_OBLIG_L) taken from the
// reference tables of the 2015 national order: for BOD5, COD, suspended
// solids, total nitrogen and total phosphorus the yearly number of samples,
// the judging method, the minimum removal yield, the maximum concentration and
// the redhibitory concentration; for eight further parameters the yearly
// number of samples. A missing obligation row is created from the national
// values; in an existing row a national value replaces a less demanding
// stored one, each replacement written told to the user once the writes are
// committed (no message box while the transaction holds the rows).
// The plant card's obligations tab runs it for the year it shows.

#include <QString>

namespace quendal::db {
class Connection;
}

namespace quendal::results {

// True when the plant falls under the 2015 order that year (S_AR_NAT "9" or
// "10") and at least one of the thirteen writes succeeded. Otherwise warns
// "l'arrêté 2015 n'est pas sélectionné pour l'année <year>" and writes
// nothing. The thirteen writes go in one transaction, each in a savepoint:
// a failed one is skipped silently and the others are kept.
//
// The size the brackets are looked up with is S_CAP_EH, from 2017 the
// population equivalent of the largest weekly BOD5 load of two years before
// when that is larger. An unreadable national text counts as no value; a
// size without a row of sample counts never replaces a stored count.
bool ImportNormeFromAR2007(db::Connection& connection, const QString& aStep, int ToYear);

} // namespace quendal::results
