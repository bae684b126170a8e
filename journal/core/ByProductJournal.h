#pragma once

// The by-product journal of a plant or of its collection system, without
// its window: for a date and a nature of by-product (oil and grease, sand,
// screenings; cleaning matter on the collection system only), the mass sent
// to each of eight destination kinds with its share of the entry's total.
//
// An entry is the rows of parameter "1099" of one date and nature. A
// validation replaces what the entry group showed (the rows of "1099" of the
// window's kinds at the former date and nature; rows of other parameters
// stay), writes one row per kind whose mass is not 0 and, for a
// modification, removes the connections of the former nature left without
// rows, all in one transaction once the date and nature were found free of
// any row. A deletion from the list removes every row of the date and nature,
// then the connections left without rows, together. When the plant's window
// closes after a change, the plant's yearly by-product quantity is
// recomputed over the years changed, the former year of a moved entry
// included.

#include "journal/core/Connections.h"
#include "journal/core/JournalList.h"
#include "journal/core/Validation.h"

#include <QDate>
#include <QDateTime>

#include <array>
#include <optional>
#include <utility>

namespace quendal::journal {

struct ByProductEntry {
    QDateTime date;
    QString nature;
    std::array<double, kByProductKinds.size()> masses{};
    std::array<double, kByProductKinds.size()> proportions{};
    // The receiving plant's code (kind "4").
    QString code;
};

class ByProductJournal {
public:
    ByProductJournal(db::Connection& connection, Work work, JournalComputations computations = journalComputations(),
                     const QDate& today = QDate::currentDate());

    const Work& work() const { return m_connections.work(); }
    Connections& connections() { return m_connections; }
    // "Saisie des sous-produits pour la station <code> - <name>" (or "pour
    // le système de collecte").
    QString title() const;
    // The natures offered: "3", "4", "5", and "6" on a collection system.
    QStringList natures() const;
    JournalList list() const;
    QList<int> readYears() const;

    // The entry of `date` and `nature`: its rows of parameter "1099".
    ByProductEntry readEntry(const QDateTime& date, const QString& nature) const;
    // What a new entry proposes: the date (today at opening, then the date
    // of the last entry saved) and the receiving plant's code.
    const QDate& defaultDate() const { return m_defaultDate; }
    const QString& defaultCode() const { return m_defaultCode; }

    // Validates `entry`; `former`: the date and nature of the entry being
    // modified. The shares are computed again from the masses.
    Validation validate(ByProductEntry entry, const std::optional<std::pair<QDateTime, QString>>& former);
    // Deletes every row of `date` and `nature`.
    void remove(const QDateTime& date, const QString& nature);

    const ChangeSpan& span() const { return m_span; }
    // The plant's yearly by-product quantity over the years changed;
    // nothing for a collection system or without change.
    void close();

private:
    Connections m_connections;
    JournalComputations m_computations;
    QDate m_defaultDate;
    QString m_defaultCode;
    ChangeSpan m_span;
};

} // namespace quendal::journal
