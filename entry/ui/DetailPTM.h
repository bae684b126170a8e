#pragma once

// "Sélection du point de mesure": a list of localisation codes with their
// labels, the definition of the current one below; a point editor picks a
// localisation with it. The caller gives the list's query (it returns at
// least CODE, LIBELLE and DEFINITION) and reads currentCode() after OK.

#include "platform/db/Connection.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace quendal {

namespace db {
class Query;
}
class TEnhancedDBGrid;

class TFicheDetailPTM : public QDialog {
    Q_OBJECT
public:
    TFicheDetailPTM(QWidget* aOwner, const QString& aSql, const db::Params& params = {});
    ~TFicheDetailPTM() override;

    db::Query* LaRequete;
    TEnhancedDBGrid* GrilleType;
    QPlainTextEdit* Commentaire;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

    // The code of the current row, empty when the list is empty.
    QString currentCode() const;

    // Shows the current row's definition.
    void LaRequeteAfterOpen();
};

} // namespace quendal
