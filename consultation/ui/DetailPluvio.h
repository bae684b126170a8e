#pragma once

// The two small windows of the collection system's days: "Mesures sur 3
// jours", the BOD5, flow and rainfall measurements of an overflow point from
// 72 hours before a day to the day, with the plant's choice about the rain
// of two days before and the day's declassification comment (read-only);
// and "Déclassement", which asks the reason of a declassification and
// refuses to close with "Valider" until one is typed.

#include <QDateTime>
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quendal {

namespace db {
class Query;
}
class TDBToolsUni;
class TEnhancedDBGrid;

class TFicheDetailPluvio : public QDialog {
    Q_OBJECT
public:
    TFicheDetailPluvio(QWidget* aOwner, int CODE_PTM, const QDateTime& DATE_MESURE, const QString& COMMENTAIR,
                       const QString& S_ID);

    QGroupBox* GroupeListeMesure;
    QCheckBox* SJ2;
    QLabel* LabelJ2;
    db::Query* RequeteListeMesure;
    TEnhancedDBGrid* GrilleListeMesure;
    TDBToolsUni* DBTools;
    QGroupBox* GroupeCommentaire;
    QPlainTextEdit* Commentaire;
};

class TFicheDeclassement : public QDialog {
    Q_OBJECT
public:
    TFicheDeclassement(QWidget* aOwner, const QString& aMsg1, const QString& aMsg2, const QString& aMsg3);

    // The comment typed, whole (blanks kept).
    QString comment() const;
    void BoutonOkClick();

    QLabel* LabelDeclassement1;
    QLabel* LabelDeclassement2;
    QLabel* LabelDeclassement3;
    QGroupBox* GroupeCommentaire;
    QPlainTextEdit* Commentaire;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;
};

} // namespace quendal
