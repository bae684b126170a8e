#pragma once

// "Editions (F7)": the reports of the window's plant, as the reports area's
// page for the plant, its collection system and the user's rights. Nothing
// on it depends on the period (no refresh); the plant's extra report
// parameters are saved when the window closes.

#include "consultation/ui/ConsultationAnalyse.h"

namespace quendal {

class TPageEdition;

class TPageEditions : public ConsultationTab {
    Q_OBJECT
public:
    explicit TPageEditions(TFicheConsultationAnalyse& window);

    std::optional<consultation::Flag> refreshFlag() const override { return std::nullopt; }
    void closing() override;

    TPageEdition* PageEdition;
};

} // namespace quendal
