#pragma once

// The report builders, registered by the program (app/) as their parts are
// built: the reports tab offers a report only when its builder is there.

#include "reports/core/ReportRun.h"

#include <QString>

#include <array>
#include <functional>

namespace quendal::reports {

// The reports of the reports tab, in the order of its buttons.
enum class Report {
    EditionBoues,       // sludge destinations over a period (plant or collection system)
    BilanBoues,         // yearly sludge balance (plant or collection system)
    BilanMensuel,
    BilanAnnuel,
    BilanInterAnnuel,
    BilanConformite,
    Contacts,           // the contacts table "T1"
    SyntheseDonnees,
    BilanFluxAnnuel,
    BilanConformiteRes, // the collection system's compliance
};
inline constexpr int ReportCount = 10;

// What a builder is asked to make: the plant, and for the two sludge
// reports the work ("S" the plant, "C" its collection system).
struct ReportRequest {
    QString step;
    QString kind;
};

using ReportBuilder = std::function<void(ReportContext& ctx, const ReportRequest& request)>;

struct ReportBuilders {
    std::array<ReportBuilder, ReportCount> builders;

    ReportBuilder& operator[](Report r) { return builders[size_t(r)]; }
    const ReportBuilder& operator[](Report r) const { return builders[size_t(r)]; }
    bool has(Report r) const { return bool(builders[size_t(r)]); }
};

// The process-wide registry.
ReportBuilders& reportBuilders();

} // namespace quendal::reports
