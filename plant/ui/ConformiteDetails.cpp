/*
 * Shows a conformity explanation read by plant: its caption as window title, the type in bold,
 * then the verdict and italic legend lines under a fixed comment heading. The national variant
 * reads plant::readNationalExplanation and keeps four legend lines; the local one reads
 * plant::readLocalExplanation and keeps six.
 */
#include "plant/ui/ConformiteDetails.h"

#include "shell/core/ModuleDonnees.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quendal {

TFicheConformiteDetails::TFicheConformiteDetails(QWidget* owner, const plant::Explanation& texts, int legendLines)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(texts.caption);
    auto* layout = new QVBoxLayout(this);
    LabelConf_Type = new QLabel(texts.type, this);
    QFont bold = LabelConf_Type->font();
    bold.setBold(true);
    LabelConf_Type->setFont(bold);
    LabelConf_Verdict = new QLabel(texts.verdict, this);
    layout->addWidget(LabelConf_Type);
    layout->addWidget(LabelConf_Verdict);
    layout->addWidget(new QLabel(QStringLiteral("Commentaire :"), this));
    // Every one of the legendLines labels is added and kept in Legend, even when hidden for empty
    // text, so Legend always holds legendLines entries.
    for (int i = 0; i < legendLines; ++i) {
        auto* line = new QLabel(texts.legend.value(i), this);
        QFont italic = line->font();
        italic.setItalic(true);
        line->setFont(italic);
        layout->addWidget(line);
        line->setVisible(!line->text().isEmpty());
        Legend.append(line);
    }
    layout->addStretch();
    setMinimumWidth(560);
}

TFicheConformiteNat::TFicheConformiteNat(QWidget* owner, const QString& aStep, const QString& aParam, int aAnnee)
    : TFicheConformiteDetails(owner, plant::readNationalExplanation(dataConnection(), aStep, aParam, aAnnee), 4)
{
}

TFicheConformiteLoc::TFicheConformiteLoc(QWidget* owner, const QString& aStep, const QString& aParam, int aAnnee)
    : TFicheConformiteDetails(owner, plant::readLocalExplanation(dataConnection(), aStep, aParam, aAnnee), 6)
{
}

} // namespace quendal
