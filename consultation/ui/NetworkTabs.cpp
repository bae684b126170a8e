/*
 * Registers this part's pieces with the program. The three tab factories are stored under their
 * tab keys, and each builds its page for the consultation window it is given. The two follow-up
 * callbacks each build a synthesis window on the stack and run it modally, returning only after it
 * closes.
 */
#include "consultation/ui/NetworkTabs.h"

#include "consultation/ui/ConsultationAnalyse.h"
#include "consultation/ui/PageDeversementA1.h"
#include "consultation/ui/PageDeversementA2.h"
#include "consultation/ui/PageRSDE.h"
#include "consultation/ui/Synthese.h"
#include "shell/ui/WindowRegistry.h"

namespace quendal {

void addNetworkTabs(ConsultationTabRegistry& registry)
{
    registry.tabs[consultation::TabDeversementA2] = [](TFicheConsultationAnalyse& w) -> ConsultationTab* {
        return new TPageDeversementA2(w);
    };
    registry.tabs[consultation::TabDeversementA1] = [](TFicheConsultationAnalyse& w) -> ConsultationTab* {
        return new TPageDeversementA1(w);
    };
    registry.tabs[consultation::TabRSDE] = [](TFicheConsultationAnalyse& w) -> ConsultationTab* {
        return new TPageRSDE(w);
    };
}

void addFollowUpWindows(WindowRegistry& registry)
{
    registry.followUpPlants = [](QWidget* owner) {
        // The window is a local object, so it is destroyed as soon as exec() returns.
        TFicheSynthese window(owner);
        window.exec();
    };
    registry.followUpNetworks = [](QWidget* owner) {
        TFicheSyntheseRes window(owner);
        window.exec();
    };
}

} // namespace quendal
