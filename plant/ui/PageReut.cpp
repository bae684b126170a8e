/*
 * Builds the reuse indicators tab and fills it for the card's selected year. The constructor lays
 * out fifteen right-aligned value labels in two grids: three means, then a volume and a share for
 * each of six uses. DoRefreshOnglet6 reads one plant::ReuseIndicators for the card's step and year
 * and writes its numbers into those labels. When the selection is not a single year, it blanks
 * every label instead.
 */
#include "plant/ui/PageReut.h"

#include "plant/core/EntryTab.h"
#include "plant/ui/Station.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/core/FrenchFormat.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quendal {

namespace {

// Captions of the six uses, in row order. Index i is shared with Volumes[i], Pourcentages[i] and
// the indicators' volumes[i] and shares[i], so reordering this table alone would put each number
// against the wrong use.
const char* const kUses[6] = {
    "Eaux usées traitées utilisées pour l'agriculture",
    "Eaux usées traitées utilisées pour l'arrosage des espaces verts (hors golf)",
    "Eaux usées traitées utilisées par les golfs",
    "Eaux usées traitées utilisées par les industriels",
    "Eaux usées traitées utilisées pour la nature, par exemple la réalimentation d'une ressource",
    "Eaux usées traitées utilisées pour d'autres usages que ceux déjà cités dans cette liste",
};

// Starts from the label's own font and only changes what is asked for. pointDelta is added to the
// current point size, so 0 keeps the size and the tab title's 4 makes it four points larger.
QLabel* styled(QWidget* parent, const QString& text, bool bold, bool underline = false, int pointDelta = 0)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(bold);
    f.setUnderline(underline);
    if (pointDelta != 0)
        f.setPointSize(f.pointSize() + pointDelta);
    l->setFont(f);
    return l;
}

// Numbers sit right-aligned in at least 120 pixels, so their ends line up down each column.
QLabel* valueLabel(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(120);
    return l;
}

} // namespace

TPageReut::TPageReut(TFicheStation& card)
    : CardPage(card)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        styled(this, QStringLiteral("Indicateurs annuels des eaux usées traitées (REUT)"), true, false, 4));
    layout->addSpacing(12);
    layout->addWidget(styled(this, QStringLiteral("Volume moyen annuel des eaux usées traitées"), true, true));
    auto* means = new QGridLayout;
    VolumeMoyenA4 = valueLabel(this);
    VolumeMoyenA8 = valueLabel(this);
    PourcentageReut = valueLabel(this);
    means->addWidget(new QLabel(QStringLiteral("Volume moyen annuel des eaux usées traitées en A4"), this), 0, 0);
    means->addWidget(VolumeMoyenA4, 0, 1);
    means->addWidget(new QLabel(QStringLiteral("Volume moyen annuel des eaux usées traitées en A8"), this), 1, 0);
    means->addWidget(VolumeMoyenA8, 1, 1);
    means->addWidget(new QLabel(QStringLiteral("% de réutilisation des eaux traitées"), this), 2, 0);
    means->addWidget(PourcentageReut, 2, 1);
    // The empty third column takes the spare width, which keeps each caption next to its value
    // instead of spreading them apart.
    means->setColumnStretch(2, 1);
    layout->addLayout(means);
    layout->addSpacing(12);
    layout->addWidget(
        styled(this, QStringLiteral("% et volume de réutilisation des eaux usées traitées par usage"), true, true));
    auto* uses = new QGridLayout;
    uses->addWidget(styled(this, QStringLiteral("Usage"), true), 0, 0);
    uses->addWidget(styled(this, QStringLiteral("Volume de réutilisation (m3)"), true), 0, 1);
    uses->addWidget(styled(this, QStringLiteral("% de réutilisation (m3)"), true), 0, 2);
    // Row 0 holds the headings, so use i goes in grid row i + 1.
    for (int i = 0; i < 6; ++i) {
        auto* caption = new QLabel(QString::fromUtf8(kUses[i]), this);
        caption->setWordWrap(true);
        Volumes[i] = valueLabel(this);
        Pourcentages[i] = valueLabel(this);
        uses->addWidget(caption, i + 1, 0);
        uses->addWidget(Volumes[i], i + 1, 1);
        uses->addWidget(Pourcentages[i], i + 1, 2);
    }
    // The wrapped captions in column 0 take the spare width here, not the numbers.
    uses->setColumnStretch(0, 1);
    layout->addLayout(uses);
    layout->addStretch();
}

void TPageReut::DoRefreshOnglet6()
{
    // A negative year means no single year is selected, which is the "Toutes" case.
    const int year = plant::yearOfSelection(card().AnneeStation->currentIndex(), card().AnneeStation->currentText());
    // All fifteen labels are collected so the blank path can clear each of them.
    QList<QLabel*> values{VolumeMoyenA4, VolumeMoyenA8, PourcentageReut};
    for (int i = 0; i < 6; ++i)
        values << Volumes[i] << Pourcentages[i];
    if (year < 0) {
        for (QLabel* l : values)
            l->clear();
        // The card's refresh flag at index 6 is cleared on both paths, so a blank tab counts as
        // refreshed too.
        card().state().RefreshOnglet[6] = false;
        return;
    }
    const plant::ReuseIndicators r = plant::readReuseIndicators(dataConnection(), card().step(), year);
    // Volumes are shown with two decimals and percentages with none.
    VolumeMoyenA4->setText(formatNumber(r.meanA4, 2));
    VolumeMoyenA8->setText(formatNumber(r.meanA8, 2));
    PourcentageReut->setText(formatNumber(r.share, 0));
    for (int i = 0; i < 6; ++i) {
        Volumes[i]->setText(formatNumber(r.volumes[i], 2));
        Pourcentages[i]->setText(formatNumber(r.shares[i], 0));
    }
    card().state().RefreshOnglet[6] = false;
}

} // namespace quendal
