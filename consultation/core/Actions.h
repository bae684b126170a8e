#pragma once

// What the consultation window writes or recomputes: the recalculations of
// the plant over the window's period, the declassification of an event (it
// then no longer counts as an exceptional event, or counts again) with the
// recomputation of its year, and the deletion of a comment.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::consultation {

// The computations the window runs, each on one plant. The program's are the
// engine's; tests record them.
struct ConsultationComputations {
    // The plant's regulatory points over the period, warning of each value
    // left out.
    std::function<void(const QString& step, const QDateTime& debut, const QDateTime& fin)> regulatoryPoints;
    // Its collection system's regulatory points, without rebuilding the
    // collection system's days, warning likewise.
    std::function<void(const QString& step, const QDateTime& debut, const QDateTime& fin)> regulatoryPointsRes;
    // CalculGlobal on the plant, every parameter, one finality (empty: all),
    // collection-system days included; `verbose` opens the day's log.
    std::function<void(const QString& step, const QString& finalite, const QDateTime& debut, const QDateTime& fin,
                       bool verbose)>
        calculGlobal;
    // The total nitrogen derived where none was measured.
    std::function<void(const QString& step, const QDateTime& debut, const QDateTime& fin)> recalculNGL;
    // The coherence check of the plant's analyses, appending its findings.
    std::function<void(const QString& step, const QDateTime& debut, const QDateTime& fin, QStringList& findings)>
        coherence;
    // The plant's bypass overflows over the period.
    std::function<void(const QString& step, const QDateTime& debut, const QDateTime& fin)> overflows;
    // Its collection system's days over the period; `protect` keeps the
    // days a user changed; `log` as the engine takes it.
    std::function<void(const QString& step, const QDateTime& debut, const QDateTime& fin, bool protect, bool log)>
        networkDays;
    // The plant's micropollutant days over the period, then its years.
    std::function<void(const QString& step, const QDateTime& debut, const QDateTime& fin)> rsdeDaily;
    std::function<void(const QString& step, int anneeDebut, int anneeFin)> rsdeAnnual;
};

ConsultationComputations& consultationComputations();

// Installs computations for a scope (tests) and puts the former back after.
class ConsultationComputationsScope {
public:
    explicit ConsultationComputationsScope(ConsultationComputations computations);
    ~ConsultationComputationsScope();
    ConsultationComputationsScope(const ConsultationComputationsScope&) = delete;
    ConsultationComputationsScope& operator=(const ConsultationComputationsScope&) = delete;

private:
    ConsultationComputations m_previous;
};

// Runs a computation; false with the error's text in `error` when it
// failed (a database, file or other error).
bool runComputation(const std::function<void()>& computation, QString& error);

// --- declassification -----------------------------------------------------

// An event of a grid: of a work (T_EVENEMENT, by code, kind and location
// kind) or of a collection system's point (T_EVT_PTM, by point).
struct EventKey {
    bool point = false;
    QString codeOuvr;
    QString typeOuvrage;
    QString typeOuvrageLoc;
    int codePtm = 0;
    QDateTime dateEv;
    QString typeEv;
    QString finalite;
};

// The box "Non prise en compte de l'événement" is offered to an
// administrator on events whose type begins with 1, 2, 3 or 4.
bool declassificationOffered(bool admin, const QString& typeEv);

// The value to write once the event's window closed: in administrator mode
// "O" when the box is checked, "N" otherwise, and only when it differs from
// the stored one (an empty value thus becomes "N"); nothing otherwise.
std::optional<QString> declassificationToWrite(bool admin, bool checked, const QString& stored);

struct DeclassOutcome {
    bool written = false;    // the event's flag was changed
    bool recomputed = false; // and its year recomputed
    QString error;           // why either failed, empty when both went well
};

// Writes the event's new flag in one transaction (an event that no longer
// exists is a failure and nothing is written); once written, recomputes
// `plant` over the event's year for the event's finality, without the log.
DeclassOutcome declassify(db::Connection& connection, const EventKey& event, const QString& value,
                          const QString& plant, const ConsultationComputations& computations);

// --- comments ---------------------------------------------------------------

// Deletes a comment; raises the database's error.
void deleteComment(db::Connection& connection, int codeCommentaire);

} // namespace quendal::consultation
