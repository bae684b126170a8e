#pragma once

// The steps that the SANDRE import runs over the works a file touched, once
// it is merged: the coherence check of a plant, the diagnostic section of
// its findings, the computations of plants and of collection systems. They
// default to the engine's computations and to the import's own diagnostic
// section (ImportDiagnostic.h); tests put recording steps in their place. A
// step left empty is passed over.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace quendal::db {
class Connection;
}

namespace quendal::sandre {

struct ImportSteps {
    // The coherence check of a plant over a span: appends its findings to
    // `memo`.
    std::function<void(db::Connection&, const QString& plant, const QDateTime& from, const QDateTime& to,
                       QStringList& memo)>
        CalculCoherence;
    // Writes the findings a plant's check left in `aMemo` as a section of the
    // day's calculation log and empties it; `Annee` is the year of the
    // plant's last imported date.
    std::function<void(int Annee, QStringList& aMemo)> Diagnostic;
    // The general computation of a plant over a span: true when it reached
    // its end.
    std::function<bool(db::Connection&, const QString& plant, const QDateTime& from, const QDateTime& to)>
        CalculGlobal;
    // The collection-system days of a collection system over a span, given
    // the plants that carry it.
    std::function<void(db::Connection&, const QStringList& plants, const QDateTime& from, const QDateTime& to)>
        UpdateTMESURESRESEAU;
};

// The process-wide steps.
ImportSteps& importSteps();

// Replaces the steps for a scope (tests).
class ImportStepsScope {
public:
    explicit ImportStepsScope(ImportSteps steps);
    ~ImportStepsScope();
    ImportStepsScope(const ImportStepsScope&) = delete;
    ImportStepsScope& operator=(const ImportStepsScope&) = delete;

private:
    ImportSteps m_previous;
};

} // namespace quendal::sandre
