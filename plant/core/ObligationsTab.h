#pragma once

// The database work of the plant card's dimensions and local obligations
// tab: the yearly dimensions with their computed percentile and weekly load,
// the local obligations, the deletion of a year or of an obligation, the copy
// of a year to another and the certified absence of an A2 point.

#include "platform/db/Dataset.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace quendal::db {
class Connection;
class Query;
}

namespace quendal::plant {

// The plant's yearly dimensions (T_HIST_STEP) with the label of their
// national order, most recent year first, for one year or all (-1), and two
// values computed per row while `computing` says so (empty otherwise):
// PC95, the 95th percentile of the inflow of the years before (m3/day, empty
// when the data are insufficient), and CBPO, the largest weekly BOD5 load of
// the year alone in population equivalents.
class HistStepDataset : public db::MemoryDataset {
    Q_OBJECT
public:
    explicit HistStepDataset(db::Connection& c, QObject* parent = nullptr);

    void setFilter(const QString& step, int year);
    // Asked when the rows are read: true to compute PC95 and CBPO.
    std::function<bool()> computing;

private:
    // Reads the rows into the dataset just opened, the cursor on the first.
    void readRows();

    db::Connection& m_c;
    QString m_step;
    int m_year = -1;
};

// The plant's local obligations as the tab lists them (parameter, its
// LIB_LONG, year, yield, maximum and redhibitory concentrations, samples,
// then the plant), for one year or all (-1), most recent year first.
void setLocalObligationsQuery(db::Query& q, const QString& step, int year);

// The number of the plant's self-monitoring inflows at its head bypass (A2):
// a plant that has some cannot certify that it has no such point.
qint64 a2InflowCount(db::Connection& c, const QString& step);

// Deletes the plant's dimensions and national obligations of a year in one
// transaction; its local obligations stay. A failure raises and deletes
// nothing.
void deleteYear(db::Connection& c, const QString& step, int year);

// True when the plant has measurements of the parameter in the year (any
// point, any finality).
bool hasMeasurements(db::Connection& c, const QString& step, const QString& param, int year);

// Deletes a local obligation in one transaction, with the year's months of
// the special cases when no other obligation of the year still uses one. A
// failure raises and deletes nothing.
void deleteLocalObligation(db::Connection& c, const QString& step, const QString& param, int year);

// The tables a copy of a year goes through, in order, with their plant
// column: the dimensions with their national obligations, or the local
// obligations with their months.
struct YearlyTable {
    QString table;
    QString field;
};
const QList<YearlyTable>& dimensionTables();
const QList<YearlyTable>& localObligationTables();

// Copies the plant's rows of year `from` to year `to`, table after table, in
// one transaction with a savepoint per table, through the shell's yearly copy.
// A table refused (the target year already holds rows) stops the chain; the
// tables copied before it are kept, and the refusal is told once they are
// committed. Returns the number of tables done (refused: fewer than the
// chain's).
int copyYear(const QList<YearlyTable>& tables, const QString& step, int from, int to);

} // namespace quendal::plant
