#pragma once

// "Liste des bassins": the sensitive zones of L_ZS, for the plant card's zone
// button. After OK the caller reads ZS_ID of the current row of LaRequete
// (empty when the list is empty).

#include <QDialog>

class QPushButton;

namespace quendal {

namespace db {
class Query;
}
class TDBToolsUni;
class TEnhancedDBGrid;

class TFicheListeZS : public QDialog {
    Q_OBJECT
public:
    explicit TFicheListeZS(QWidget* owner);
    ~TFicheListeZS() override;

    db::Query* LaRequete;
    TEnhancedDBGrid* LaGrille;
    TDBToolsUni* DBTools;
    QPushButton* BoutonAnnuler;
    QPushButton* BoutonValider;

    // The zone of the current row, empty when there is none.
    QString currentZone() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void afterOpen();
    void acceptWhenARowIsCurrent();
};

} // namespace quendal
