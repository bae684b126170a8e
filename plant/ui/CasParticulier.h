#pragma once

// "Cas particuliers": the month periods of special cases 1 and 2 of a
// plant's local obligations in a year. The local obligation editor reads the
// four lists' indexes after OK (-1: no month). The dialog writes nothing; it
// reads the stored obligations only to refuse clearing a case still in use.

#include <QDialog>

#include <QString>

class QComboBox;
class QGroupBox;
class QPushButton;

namespace quendal {

class TFicheCasParticulier : public QDialog {
    Q_OBJECT
public:
    // Months 1 (January) to 12, 0 for none.
    TFicheCasParticulier(QWidget* owner, int D1, int F1, int D2, int F2, const QString& aStep, int aYear);

    QGroupBox* GroupeCas1;
    QComboBox* Debut1;
    QComboBox* Fin1;
    QPushButton* BoutonRaz1;
    QGroupBox* GroupeCas2;
    QComboBox* Debut2;
    QComboBox* Fin2;
    QPushButton* BoutonRaz2;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

    void BoutonOkClick();
    void BoutonRaz1Click();
    void BoutonRaz2Click();

private:
    void clearCase(int which, QComboBox* start, QComboBox* end);

    QString _Step;
    int _Year;
};

} // namespace quendal
