#pragma once

// "Détails des calculs de la significativité RSDE": how the yearly
// micropollutant assessment of one substance of a plant was reached, in five
// tabs: the plant's discharge and the substance's thresholds, the daily
// values of the substance and of its family over the 400 days to their last
// measurement, the year's aggregates, and the significance tests of the
// substance and of its family written out. Read-only.

#include "consultation/core/RsdeDetail.h"

#include <QDialog>

#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace quendal {

namespace db {
class Query;
}
class TDBToolsUni;
class TEnhancedDBGrid;

class TFicheDetailsRSDE : public QDialog {
    Q_OBJECT
public:
    TFicheDetailsRSDE(QWidget* aOwner, const QString& _Step, const QString& _Param, int _Annee);

    const consultation::RsdeDetailData& data() const { return m_data; }
    const consultation::RsdeTexts& texts() const { return m_texts; }

    void RadioParametreClick();
    void RadioFamilleClick();
    void BoutonExport1Click();
    void BoutonExport2Click();

    QTabWidget* Classeur;
    QWidget* PageGen;
    QWidget* PageDonneesJ;
    QWidget* PageDonneesA;
    QWidget* PageSignP;
    QWidget* PageSignF;

    QLabel* LabelStation;
    QLabel* LabelCapEH;
    QLabel* LabelTypeRejet;
    QLabel* LabelDuretee;
    QLabel* LabelQMNA5;
    QLabel* LabelParametre;
    QLabel* LabelFamille;
    QLabel* LabelMesureEntreeSortie;
    QLabel* LabelNQEMAP;
    QLabel* LabelNQECMA;
    QLabel* LabelNQEMAF;
    QLabel* LabelNQECMAF;
    QLabel* LabelGEREPP;
    QLabel* LabelGEREPF;
    QLabel* LabelFJTAP;
    QLabel* LabelFJTAF;
    QLabel* LabelSignG;
    QLabel* LabelComSign;
    db::Query* RequeteSubDeclass;
    TEnhancedDBGrid* GrilleParametreDeclass;
    TDBToolsUni* DBToolsDeclass;

    QLabel* LabelInfo4;
    QLabel* LabelRegleEcart;
    QGroupBox* GroupeParametre;
    QGroupBox* GroupeFamille;
    QRadioButton *EntreeP, *SortieP, *AllP;
    QRadioButton *EntreeF, *SortieF, *AllF;
    QPushButton* BoutonExport1;
    QPushButton* BoutonExport2;
    db::Query* RequeteParametre;
    db::Query* RequeteFamille;
    TEnhancedDBGrid *GrilleParametre, *GrilleParametreEntree, *GrilleParametreSortie;
    TEnhancedDBGrid *GrilleFamille, *GrilleFamilleEntree, *GrilleFamilleSortie;
    TDBToolsUni *DBToolsParametre, *DBToolsParametreEntree, *DBToolsParametreSortie;
    TDBToolsUni *DBToolsFamille, *DBToolsFamilleEntree, *DBToolsFamilleSortie;

    // The lines of the third tab, the substance's and the family's.
    std::vector<QLabel*> LignesParametre;
    std::vector<QLabel*> LignesFamille;
    // The lines of the fourth and fifth tabs, every block's lines then its
    // verdict, in order.
    std::vector<QLabel*> LignesSignP;
    std::vector<QLabel*> LignesSignF;

private:
    void titles();

    int m_annee;
    consultation::RsdeDetailData m_data;
    consultation::RsdeTexts m_texts;
};

} // namespace quendal
