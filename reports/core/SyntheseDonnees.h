#pragma once

// The data synthesis sheet of a plant for a year: its identity and place,
// its organisations, capacities and national order, its receiving water,
// and the local obligations of the year with their special periods, in the
// text template "Modele_Synth_ar_1".

#include "reports/core/Registry.h"

namespace quendal::reports {

ReportSpec syntheseReport(const QString& step);
void fillSynthese(TextDoc& doc, const QString& step, int Annee);

// The builder of the button "Synthèse des données".
void SyntheseDonnees(ReportContext& ctx, const ReportRequest& request);

} // namespace quendal::reports
