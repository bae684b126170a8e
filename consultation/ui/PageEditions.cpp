/*
 * Fills the tab with the reports page for the window's step, collection system and rights, with no
 * margins; closing is passed to that page.
 */
#include "consultation/ui/PageEditions.h"

#include "reports/ui/PageEdition.h"

#include <QVBoxLayout>

namespace quendal {

TPageEditions::TPageEditions(TFicheConsultationAnalyse& w) : ConsultationTab(w)
{
    PageEdition = new TPageEdition(this, w.step(), w.sySandre(), TFicheConsultationAnalyse::byRights());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageEdition);
}

void TPageEditions::closing()
{
    PageEdition->closing();
}

} // namespace quendal
