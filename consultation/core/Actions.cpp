/*
 * Ties the consultation window's recalculations to the engine through one process-wide table of
 * callbacks that tests can swap for a scope. It runs any such computation and turns its exceptions
 * into error text. It also carries out an event's declassification: it decides whether the box is
 * offered and what value to write, writes the flag in a transaction, then recomputes the event's
 * year through the same table. A comment is deleted by a single statement whose database errors
 * reach the caller.
 */
#include "consultation/core/Actions.h"

#include "engine/formulas/Coherence.h"
#include "engine/formulas/NetworkDays.h"
#include "engine/formulas/NetworkPoints.h"
#include "engine/formulas/PlantOverflows.h"
#include "engine/formulas/RegulatoryPoints.h"
#include "engine/formulas/TotalNitrogen.h"
#include "engine/results/CalculGlobal.h"
#include "engine/results/RsdeAnnual.h"
#include "engine/results/RsdeDaily.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/core/TextFile.h"

#include <exception>

namespace quendal::consultation {

namespace {

// Each field wraps one engine call and hands it the plant as a one-element list; the trailing
// boolean flags are fixed here per call, so callers only supply the plant, the period and the few
// options their signature exposes.
ConsultationComputations engineComputations()
{
    ConsultationComputations c;
    c.regulatoryPoints = [](const QString& step, const QDateTime& debut, const QDateTime& fin) {
        formulas::PtPhysique_To_PtLogique_Reglementaire({step}, QString(), 0, 0, debut, fin, true);
    };
    c.regulatoryPointsRes = [](const QString& step, const QDateTime& debut, const QDateTime& fin) {
        formulas::PtPhysique_To_PtLogique_ReglementaireRes({step}, QString(), 0, 0, debut, fin, false, true);
    };
    c.calculGlobal = [](const QString& step, const QString& finalite, const QDateTime& debut, const QDateTime& fin,
                        bool verbose) { results::CalculGlobal({step}, {}, finalite, debut, fin, verbose, true); };
    c.recalculNGL = [](const QString& step, const QDateTime& debut, const QDateTime& fin) {
        formulas::RecalculNGLQuendal(step, debut, fin);
    };
    c.coherence = [](const QString& step, const QDateTime& debut, const QDateTime& fin, QStringList& findings) {
        formulas::CalculCoherence({step}, QString(), debut, fin, findings);
    };
    c.overflows = [](const QString& step, const QDateTime& debut, const QDateTime& fin) {
        formulas::CalculDEVERS_J({step}, debut, fin);
    };
    c.networkDays = [](const QString& step, const QDateTime& debut, const QDateTime& fin, bool protect, bool log) {
        formulas::UpdateTMESURESRESEAU({step}, debut, fin, protect, log);
    };
    // Only the micropollutant calls take a connection, and dataConnection() is called each time
    // the callback runs, not when the table is built.
    c.rsdeDaily = [](const QString& step, const QDateTime& debut, const QDateTime& fin) {
        results::CalculRSDEJ(dataConnection(), {step}, debut, fin);
    };
    c.rsdeAnnual = [](const QString& step, int anneeDebut, int anneeFin) {
        results::CalculRSDEA(dataConnection(), {step}, anneeDebut, anneeFin);
    };
    return c;
}

// Reported when the UPDATE hits no row (or more than one), i.e. the event's key no longer matches
// what the grid showed.
const QString kRowGone =
    QStringLiteral("L'enregistrement n'existe plus : il a été modifié ou supprimé sur un autre poste.");

} // namespace

ConsultationComputations& consultationComputations()
{
    // A function-local static, built from the engine on the first call; every later call returns
    // this same object, which a scope may overwrite in place.
    static ConsultationComputations computations = engineComputations();
    return computations;
}

// The current table is copied aside before the new one is installed; nested scopes restore
// correctly only if they end in reverse order.
ConsultationComputationsScope::ConsultationComputationsScope(ConsultationComputations computations)
    : m_previous(consultationComputations())
{
    consultationComputations() = std::move(computations);
}

ConsultationComputationsScope::~ConsultationComputationsScope()
{
    consultationComputations() = std::move(m_previous);
}

// On success `error` is left untouched; an exception of any other type than these three propagates
// to the caller.
bool runComputation(const std::function<void()>& computation, QString& error)
{
    // The database and file errors are caught ahead of std::exception so that, if they derive from
    // it, their own message is kept rather than what().
    try {
        computation();
        return true;
    } catch (const db::DbError& e) {
        error = e.message();
    } catch (const FileError& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    return false;
}

bool declassificationOffered(bool admin, const QString& typeEv)
{
    if (!admin || typeEv.isEmpty())
        return false;
    const QChar first = typeEv.at(0);
    // Only the first character is checked: "1" and "40" are offered, "5", "A" and an empty type
    // are not, and nothing is offered outside administrator mode.
    return first >= QLatin1Char('1') && first <= QLatin1Char('4');
}

std::optional<QString> declassificationToWrite(bool admin, bool checked, const QString& stored)
{
    if (!admin)
        return std::nullopt;
    // Examples: checked with "O" stored gives nothing to write; unchecked with "" stored gives
    // "N", since "" differs from "N".
    const QString value = checked ? QStringLiteral("O") : QStringLiteral("N");
    if (value == stored)
        return std::nullopt;
    return value;
}

DeclassOutcome declassify(db::Connection& c, const EventKey& event, const QString& value, const QString& plant,
                          const ConsultationComputations& computations)
{
    DeclassOutcome outcome;
    // The try covers only the write; failures of the recomputation come back through
    // runComputation instead.
    try {
        db::Transaction transaction(c);
        db::Query q(c);
        // A collection system's point event is keyed by CODE_PTM alone, a work event by its code,
        // kind and location kind; the date, type and finality keys are bound for both afterwards.
        if (event.point) {
            q.setSql(QStringLiteral("UPDATE T_EVT_PTM SET DECLASS_EVT = :DECLASS WHERE (CODE_PTM = :CODE_PTM) AND "
                                    "(DATE_EV = :DATE_EV) AND (TYPE_EV = :TYPE_EV) AND (FINALITE = :FINALITE)"));
            q.bind(QStringLiteral("CODE_PTM"), event.codePtm);
        } else {
            q.setSql(QStringLiteral("UPDATE T_EVENEMENT SET DECLASS_EVT = :DECLASS WHERE (CODE_OUVR = :CODE_OUVR) AND "
                                    "(TYPE_OUVRAGE = :TYPE_OUVRAGE) AND (TYPE_OUVRAGE_LOC = :TYPE_OUVRAGE_LOC) AND "
                                    "(DATE_EV = :DATE_EV) AND (TYPE_EV = :TYPE_EV) AND (FINALITE = :FINALITE)"));
            q.bind({{QStringLiteral("CODE_OUVR"), event.codeOuvr},
                    {QStringLiteral("TYPE_OUVRAGE"), event.typeOuvrage},
                    {QStringLiteral("TYPE_OUVRAGE_LOC"), event.typeOuvrageLoc}});
        }
        q.bind({{QStringLiteral("DECLASS"), value},
                {QStringLiteral("DATE_EV"), event.dateEv},
                {QStringLiteral("TYPE_EV"), event.typeEv},
                {QStringLiteral("FINALITE"), event.finalite}});
        // Anything but exactly one row changed is a failure; returning without commit leaves the
        // transaction to roll back as it goes out of scope.
        if (q.exec() != 1) {
            outcome.error = kRowGone;
            return outcome; // rolled back
        }
        transaction.commit();
    } catch (const db::DbError& e) {
        outcome.error = e.message();
        return outcome;
    }
    // Set only once the commit went through, so a failed recomputation still reports the flag as
    // written, with the engine's message in error.
    outcome.written = true;
    // The event's calendar year is recomputed whole: an event on 15 March 2024 recomputes 1
    // January to 31 December 2024, for its finality only and without the day's log.
    const int year = event.dateEv.date().year();
    outcome.recomputed = runComputation(
        [&] {
            computations.calculGlobal(plant, event.finalite, db::naiveDateTime(QDate(year, 1, 1)),
                                      db::naiveDateTime(QDate(year, 12, 31)), false);
        },
        outcome.error);
    return outcome;
}

void deleteComment(db::Connection& c, int codeCommentaire)
{
    // Any database error from exec reaches the caller; deleting a code that does not exist removes
    // nothing and raises nothing here.
    c.exec(QStringLiteral("DELETE FROM T_COMMENTAIRE WHERE (CODE_COMMENTAIRE = :CODE)"),
           {{QStringLiteral("CODE"), codeCommentaire}});
}

} // namespace quendal::consultation
