#pragma once

// The steps of the SANDRE import that other parts of the program provide:
// the reader of a collection-system element, the diagnostic section of the
// coherence findings, and the computations run over the works an import
// touched. The computations default to the engine's (coherence check,
// CalculGlobal, the collection systems' days); a step left empty is passed
// over.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace quendal::db {
class Connection;
}
namespace quendal::xml {
class Element;
}

namespace quendal::sandre {

class ImportRun;

struct ImportSteps {
    // Stages one SystemeCollecte element of the file (nothing when empty:
    // the element is passed over).
    std::function<void(ImportRun& run, const xml::Element& SystemeCollecte)> ReadSystemeCollecte;
    // Writes the coherence findings of a plant (the lines `memo` holds,
    // possibly none) as a section of the day's calculation log; `Annee` is
    // the year of the plant's last imported date.
    std::function<void(ImportRun& run, int Annee, const QStringList& memo)> Diagnostic;
    // The coherence check of a plant over a span: appends its findings.
    std::function<void(db::Connection&, const QString& plant, const QDateTime& from, const QDateTime& to,
                       QStringList& memo)>
        CalculCoherence;
    // The general computation of a plant over a span.
    std::function<void(db::Connection&, const QString& plant, const QDateTime& from, const QDateTime& to)>
        CalculGlobal;
    // The collection-system days of the plant that carries it, over a span.
    std::function<void(db::Connection&, const QString& plant, const QDateTime& from, const QDateTime& to)>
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
