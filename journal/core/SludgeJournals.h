#pragma once

// The sludge journals of a plant or of its collection system, without their
// windows: the deliveries by date (twelve destination kinds, solid, liquid
// and dry matter) and the yearly totals of dry matter (seven kinds, on 31
// December of the year).
//
// A validation replaces the entry being modified with what its entry group
// shows: the rows of the window's kinds at the former date (other kinds'
// rows of that date stay), then the new rows, one per kind whose dry matter
// is not 0, under connections found or created; the connections left without
// rows go. All of it commits together, after the date (or year) was found
// free. A deletion from the list removes every row of the date, then the
// connections left without rows, together. When a plant's window closes
// after a change, the plant's yearly sludge quantities are recomputed over
// the years changed, the former year of a moved entry included.

#include "journal/core/Connections.h"
#include "journal/core/JournalList.h"
#include "journal/core/Validation.h"

#include <QDateTime>

#include <array>
#include <optional>

namespace quendal::journal {

// What the dated and the yearly journals share: the work and its
// connections, the caption, the list of the window's period and its years,
// the deletion of a date and the work on closing.
class SludgeJournal {
public:
    const Work& work() const { return m_connections.work(); }
    Connections& connections() { return m_connections; }
    // "Saisie des boues pour la station <code> - <name>" (or "pour le
    // système de collecte").
    QString title() const;
    // The list: the rows of the window's period with their destination's
    // label.
    JournalList list() const;
    // The years of those rows, newest first.
    QList<int> readYears() const;

    const ChangeSpan& span() const { return m_span; }
    // The work on closing: the plant's yearly sludge quantities over the
    // years changed; nothing for a collection system or without change.
    void close();

protected:
    SludgeJournal(db::Connection& connection, Work work, Quantities quantities, JournalComputations computations);

    // Deletes every row at `date` exactly and the connections left without
    // rows, together.
    void removeAll(const QDateTime& date);

    Connections m_connections;
    JournalComputations m_computations;
    ChangeSpan m_span;
};

class DatedSludgeJournal : public SludgeJournal {
public:
    DatedSludgeJournal(db::Connection& connection, Work work,
                       JournalComputations computations = journalComputations());

    // The lines of the deliveries at `date`, every origin; a kind with two
    // rows (imported) shows the one of the lowest connection.
    DatedLines readDate(const QDateTime& date) const;
    // The receiving code each kind offers a new entry (empty for "U" and
    // for a kind that named none yet).
    const std::array<QString, kDatedSludgeKinds.size()>& defaults() const { return m_defaults; }

    // Validates the entry at `date`; `former`: the date of the entry being
    // modified (nothing while adding). The computed fields are computed
    // again from the entered ones.
    Validation validate(const QDateTime& date, DatedLines lines, const std::optional<QDateTime>& former);
    // Deletes every delivery at `date` (the confirmed deletion of a date).
    void remove(const QDateTime& date);

private:
    std::array<QString, kDatedSludgeKinds.size()> m_defaults;
};

// A line of the yearly sludge windows: dry matter (t) and its share (%).
struct YearlyLine {
    QString code;
    double matiereSeche = 0;
    double proportion = 0;
};
using YearlyLines = std::array<YearlyLine, kYearlySludgeKinds.size()>;

// The rows of a year as its entry group shows them.
struct YearlyRows {
    YearlyLines lines;
    // The kinds that have a row (the code fields of the others keep what
    // they showed).
    std::array<bool, kYearlySludgeKinds.size()> present{};
};

class YearlySludgeJournal : public SludgeJournal {
public:
    YearlySludgeJournal(db::Connection& connection, Work work,
                        JournalComputations computations = journalComputations());

    // The yearly rows of `year` (on its 31 December).
    YearlyRows readYear(int year) const;
    const std::array<QString, kYearlySludgeKinds.size()>& defaults() const { return m_defaults; }

    // Validates the year `year`; `former`: the year being modified.
    Validation validate(int year, YearlyLines lines, const std::optional<int>& former);
    // Deletes every yearly row at `date` exactly (as the list shows it).
    void remove(const QDateTime& date);

    // 31 December of a year, at midnight.
    static QDateTime yearDate(int year);

private:
    std::array<QString, kYearlySludgeKinds.size()> m_defaults;
};

} // namespace quendal::journal
