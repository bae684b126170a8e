/*
 * Shows the plant's counts against local and national obligations at points A2 and A5 outside
 * regulatory balance days, for the year selected on the card. Four in-memory datasets, each bound
 * to one of four grids, hold the counts, and five word-wrapped labels hold sentences. refresh()
 * runs DoRefreshOnglet4 under a guard; it empties every dataset and label first, reads the
 * reference value, the off-balance view and its sentences, then fills them. With no single year
 * selected, the tab stays blank.
 */
#include "plant/ui/OffBalancePage.h"

#include "engine/results/ReferenceInflow.h"
#include "plant/core/OffBalance.h"
#include "plant/ui/ResultWidgets.h"
#include "plant/ui/Station.h"
#include "platform/db/Dataset.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/WindowGuard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quendal {

using namespace plant;

namespace {

db::MemoryDataset* countDataset(QObject* parent)
{
    // All four datasets share this schema: parameter code (5 characters), label (20), value type
    // (15) and an integer count.
    auto* d = new db::MemoryDataset({db::makeField(QStringLiteral("CODE_PARAM"), db::FieldType::Text, 5),
                                     db::makeField(QStringLiteral("LIB_LONG"), db::FieldType::Text, 20),
                                     db::makeField(QStringLiteral("TYPE_RESULT"), db::FieldType::Text, 15),
                                     db::makeField(QStringLiteral("NB_MAX"), db::FieldType::Integer)},
                                    parent);
    d->setDisplayLabel(QStringLiteral("CODE_PARAM"), QStringLiteral("Code SANDRE"));
    d->setDisplayLabel(QStringLiteral("LIB_LONG"), QStringLiteral("Paramètre"));
    d->setDisplayLabel(QStringLiteral("TYPE_RESULT"), QStringLiteral("Type de valeur"));
    d->setDisplayLabel(QStringLiteral("NB_MAX"), QStringLiteral("Nombre"));
    d->setDisplayFormat(QStringLiteral("NB_MAX"), QStringLiteral("#,###,##0"));
    return d;
}

void fill(db::MemoryDataset* d, const std::vector<OffBalanceCount>& rows)
{
    // Closing and reopening drops the previous rows; rows are appended in the order given and the
    // cursor is put back on the first.
    d->close();
    d->open();
    for (const OffBalanceCount& r : rows)
        d->appendRow({r.CODE_PARAM, r.LIB_LONG, r.TYPE_RESULT, r.NB_MAX});
    d->first();
}

QLabel* sentence(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setWordWrap(true);
    return l;
}

} // namespace

OffBalancePage::OffBalancePage(TFicheStation& card) : CardPage(card)
{
    const QString local = QStringLiteral("Estimation du respect des obligations locales (hors bilans réglementaires)");
    const QString national =
        QStringLiteral("Estimation du respect des obligations nationales (hors bilans réglementaires)");
    RequeteHConfA2Local = countDataset(this);
    RequeteHConfA2EU = countDataset(this);
    RequeteHConfA5Local = countDataset(this);
    RequeteHConfA5EU = countDataset(this);

    // Builds one point's box: local grid on the left, national on the right, titles above them.
    // Each sentence label spans both columns from row 2 down. Row 1 stretches, so the grids take
    // the extra height.
    const auto group = [&](const QString& title, TEnhancedDBGrid*& localGrid, TEnhancedDBGrid*& nationalGrid,
                           db::MemoryDataset* localData, db::MemoryDataset* nationalData,
                           std::initializer_list<QLabel**> sentences) {
        auto* box = new QGroupBox(title, this);
        localGrid = resultGrid(box);
        nationalGrid = resultGrid(box);
        localGrid->setDataset(localData);
        nationalGrid->setDataset(nationalData);
        for (TEnhancedDBGrid* grid : {localGrid, nationalGrid}) {
            grid->SetColumnAlignment(QStringLiteral("CODE_PARAM"), Qt::AlignCenter);
            grid->SetColumnAlignment(QStringLiteral("NB_MAX"), Qt::AlignRight | Qt::AlignVCenter);
            for (const char* field : {"CODE_PARAM", "LIB_LONG", "TYPE_RESULT", "NB_MAX"})
                grid->SetTitleAlignment(QLatin1String(field), Qt::AlignCenter);
        }
        auto* l = new QGridLayout(box);
        l->setVerticalSpacing(2);
        l->addWidget(new QLabel(local, box), 0, 0);
        l->addWidget(new QLabel(national, box), 0, 1);
        l->addWidget(localGrid, 1, 0);
        l->addWidget(nationalGrid, 1, 1);
        int row = 2;
        for (QLabel** s : sentences) {
            *s = sentence(box);
            l->addWidget(*s, row++, 0, 1, 2);
        }
        l->setRowStretch(1, 1);
        return box;
    };
    // The A2 box gets three sentences and A5 two. Their order, A2 first, must match the order of
    // offBalanceSentences used in DoRefreshOnglet4.
    auto* a2 = group(QStringLiteral(" A2 "), GrilleConformite2, GrilleConformiteEU2, RequeteHConfA2Local,
                     RequeteHConfA2EU, {&LabelDevA2, &LabelDevA2Bil, &LabelDevA2PC95});
    auto* a5 = group(QStringLiteral(" A5 "), GrilleConformite3, GrilleConformiteEU3, RequeteHConfA5Local,
                     RequeteHConfA5EU, {&LabelDevA5, &LabelDevA5Bil});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(a2, 1);
    layout->addWidget(a5, 1);
}

OffBalancePage::~OffBalancePage()
{
    // The datasets are children of the page created before the grids, so unbinding here, before
    // the children are deleted, keeps the grids from pointing at a deleted dataset.
    for (TEnhancedDBGrid* grid : {GrilleConformite2, GrilleConformiteEU2, GrilleConformite3, GrilleConformiteEU3})
        grid->setDataset(nullptr);
}

// The access flags play no part; only the tab's hint is set.
void OffBalancePage::applyAccess(bool, bool, bool)
{
    // The tab's hint (the page has its tab by now).
    card().Classeur->setTabToolTip(
        card().Classeur->indexOf(this),
        QStringLiteral("Analyse des conformités lors de déversement sur les points A2 ou A5 hors jour de bilan "));
}

void OffBalancePage::refresh()
{
    guarded(this, [this] { DoRefreshOnglet4(); });
}

void OffBalancePage::DoRefreshOnglet4()
{
    // Closed and cleared first, so a failed or skipped read leaves no rows or sentences of another
    // year.
    WaitCursor wait;
    for (db::MemoryDataset* d : {RequeteHConfA2Local, RequeteHConfA2EU, RequeteHConfA5Local, RequeteHConfA5EU})
        d->close();
    for (QLabel* l : {LabelDevA2, LabelDevA2Bil, LabelDevA2PC95, LabelDevA5, LabelDevA5Bil})
        l->clear();
    const int year = yearOfSelection(card().AnneeStation->currentIndex(), card().AnneeStation->currentText());
    // A negative year (no single year selected) leaves the tab empty.
    if (year < 0)
        return;
    db::Connection& c = dataConnection();
    // The reference value computed for "E" in that year is what readOffBalance compares against.
    const double reference = results::GetValeurReference(c, card().step(), year, QStringLiteral("E"));
    const OffBalanceView v = readOffBalance(c, card().step(), year, reference);
    fill(RequeteHConfA2Local, v.a2Local);
    fill(RequeteHConfA2EU, v.a2National);
    fill(RequeteHConfA5Local, v.a5Local);
    fill(RequeteHConfA5EU, v.a5National);
    const QStringList sentences = offBalanceSentences(v);
    const QList<QLabel*> labels{LabelDevA2, LabelDevA2Bil, LabelDevA2PC95, LabelDevA5, LabelDevA5Bil};
    // value(i) gives an empty string when fewer than five sentences come back, so the remaining
    // labels stay blank.
    for (int i = 0; i < labels.size(); ++i)
        labels[i]->setText(sentences.value(i));
}

} // namespace quendal
