#pragma once

// The event journals without their windows: the dated events of a plant
// (T_EVENEMENT, "STEP"/"3"), of its collection system ("COLL"/"2", the code
// T_STEP.SY_SANDRE) and of one measurement point of that collection system
// (T_EVT_PTM). Only events of finality "1" are listed, counted and written;
// every save writes DECLASS_EVT "N" (a discounted event that is modified
// counts again). One event of a type per work (or point), day and finality:
// the table's key refuses a second one, and the user sees the database's
// message.
//
// The journal keeps what it changed: a save, a deletion or an accepted copy
// marks it modified and widens its span by every day touched (the new and
// the former day of a moved event, every copied day); the span starts at
// the latest event day found at opening. On closing after a change it
// recomputes over that span: the plant through CalculGlobal; the collection
// system and its points through CalculGlobal on the plants whose
// collection-system code is that code, with the collection-system days
// rebuilt (the network's conformity reads these events); a code that no
// plant carries recomputes nothing.

#include "journal/core/JournalList.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quendal::journal {

inline constexpr char kEventDateRequired[] = "La date de l'événement doit être renseignée !";
inline constexpr char kEventTypeRequired[] = "Veuillez choisir un type d'événement";
// A save without type while L_TYPE_EVT is empty (a new database).
inline constexpr char kNoEventType[] =
    "Aucun type d'événement n'est encore défini dans cette base de données : les types d'événement arrivent avec "
    "la restauration d'une sauvegarde (DUMP) ou la reprise d'une base existante.";
// %1: the database's message.
inline constexpr char kEventTaken[] = "Un événement de même type existe déjà pour cette date ! (%1)";
inline constexpr char kCopyPeriod[] = "La date de fin doit être strictement supérieure à la date de début";

// The kind of work whose events a journal keeps.
enum class EventWork { Plant, Network, Point };

// A type of L_TYPE_EVT, drawn "TYPE_EV|NOM_EV" in the type lists.
struct EventType {
    QString code;
    QString name;
    QString itemText() const { return code + QLatin1Char('|') + name; }
};

// An event as the entry group shows it.
struct Event {
    QDate day;
    QString type;
    QString comment;
};

// The key of a listed event (its work, kind and finality are the journal's).
struct EventKey {
    QDateTime day;
    QString type;
};

// The outcome of a save or a copy, with the message the user sees.
struct EventSave {
    enum class Status {
        Saved,
        DateRequired, // before 1 January 1950 (the date of the entry)
        TypeRequired, // no type chosen
        PeriodInvalid, // a copy's end not after its source day
        Taken,        // the database's key refused it
        Gone,         // the event modified is no longer there (another workstation)
        Failed,       // another refusal of the database
    };
    Status status = Status::Saved;
    QString message;
    bool saved() const { return status == Status::Saved; }
};

// The recomputation an event journal starts on closing after a change:
// CalculGlobal on `plants`, finality "1", the span, verbose, with the
// collection-system days rebuilt when `network`.
struct EventComputations {
    using Recompute = std::function<void(db::Connection& connection, const QStringList& plants, const QDate& first,
                                         const QDate& last, bool network)>;
    Recompute calculGlobal;
};

// The engine's CalculGlobal.
EventComputations& eventComputations();

class EventJournal {
public:
    // The journal of a plant (`work` Plant) or of its collection system
    // (`work` Network), for the plant's S_ID.
    EventJournal(db::Connection& connection, EventWork work, const QString& step,
                 EventComputations computations = eventComputations());
    // The journal of a collection-system point.
    EventJournal(db::Connection& connection, int codePtm, EventComputations computations = eventComputations());

    EventWork work() const { return m_work; }
    // CODE_OUVR of the work (for a point, its collection system's code).
    const QString& code() const { return m_code; }
    int codePtm() const { return m_codePtm; }
    // The work's name, or the point's PMO_LIBELLE.
    const QString& name() const { return m_name; }
    // "STEP"/"3" or "COLL"/"2".
    QString typeOuvrage() const;
    QString typeOuvrageLoc() const;
    // The window's caption for the number of rows listed.
    QString caption(int count) const;

    // The types, ordered by TYPE_EV.
    QList<EventType> readTypes() const;
    // False while L_TYPE_EVT holds no type (a new database: types come with
    // a restored dump or an older database).
    bool anyEventType() const;
    // The list (base statement, order, year bounds on DATE_EV).
    JournalList list() const;
    // The type filter's condition, bound to TYPE_FILTRE.
    static QString typeCondition();
    // The fields a modified event is found by in the list, and their values
    // for a day (the first row of that day, whatever its type).
    QStringList locateFields() const;
    QVariantList locateValues(const QDate& day) const;
    // The years holding an event (of any type, listed or not), newest first.
    QList<int> readYears() const;
    // The day proposed for a new event: the latest event day at opening
    // (today without any), then the day of the last event saved.
    QDate lastDate() const { return m_lastDate; }
    // An event read again by its key; nothing when it is gone.
    std::optional<Event> read(const EventKey& key) const;

    // Adds `entry` (no `former`) or modifies the event `former` into it.
    EventSave save(const Event& entry, const std::optional<EventKey>& former);
    // Deletes an event. False, with the database's message in `error`, when
    // the database refused: the event stays and nothing counts as changed.
    bool remove(const EventKey& key, QString* error = nullptr);
    // An accepted copy of an event of `from` up to `until`.
    void copied(const QDate& from, const QDate& until);

    bool modified() const { return m_modified; }
    const ChangeSpan& span() const { return m_span; }
    // The plants the closing recomputes: the plant itself, or the plants
    // whose collection-system code is the work's code.
    QStringList plantsToRecompute() const;
    // The work on closing: nothing unless modified; otherwise the
    // recomputation over the span (none for a collection system that no
    // plant carries).
    void close();

private:
    void start();
    QString ofWork(const QString& alias) const;
    db::Params workParams() const;

    db::Connection& m_connection;
    EventComputations m_computations;
    EventWork m_work;
    QString m_code;
    int m_codePtm = 0;
    QString m_name;
    QDate m_lastDate;
    bool m_modified = false;
    ChangeSpan m_span;
};

// The source of a copy over a period (TFicheDateEv): an event of a work.
struct EventCopySource {
    QString code;        // CODE_OUVR
    QString typeOuvrage; // "STEP" or "COLL" (TYPE_OUVRAGE_LOC "3" or "2")
    QDateTime day;       // DATE_EV
    QString type;
    QString comment;
    QString finalite;
};

// Copies the event onto every day after its own up to `until` (at its time
// of day), in one statement: a day that already holds an event of that type
// keeps it. Refuses an end not after the source day; a failure writes
// nothing and gives its message.
EventSave copyEvent(db::Connection& connection, const EventCopySource& source, const QDate& until);

} // namespace quendal::journal
