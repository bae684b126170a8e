#pragma once

// The windows of the local check's outcome:
// - "XML - Règles métier" (TFicheXMLMetier): the errors the rule sheets
//   reported, the blocking ones in red, the verdict sentence, "Fermer",
//   "Copier" and, when no line blocks, "Forcer l'importation" (accepts);
// - "XML - Erreur" (TFicheXMLErreur): a parser or transformation error
//   text, "Fermer" and "Copier".

#include "exchange/sandre/core/ValidationRules.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;
class QWidget;

namespace quendal {

class TFicheXMLMetier : public QDialog {
    Q_OBJECT
public:
    // The report `_Erreur` of the file `_Fichier` (full path); its verdict
    // is read from L_REGLES_METIER (raises DbError).
    TFicheXMLMetier(QWidget* aOwner, const QString& _Erreur, const QString& _Fichier);
    // The same with the verdict already read.
    TFicheXMLMetier(QWidget* aOwner, const sandre::RuleVerdict& verdict, const QString& _Fichier);

    QTextEdit* XmlErreur;
    QWidget* Panneau;
    QLabel* LabelMessage;
    QPushButton* BoutonFermer;
    QPushButton* BoutonCopier;
    QPushButton* BoutonForcerImport;

    bool forcingOffered() const { return m_verdict.forcingOffered(); }

    void BoutonCopierClick();

private:
    sandre::RuleVerdict m_verdict;
};

class TFicheXMLErreur : public QDialog {
    Q_OBJECT
public:
    TFicheXMLErreur(QWidget* aOwner, const QString& _Erreur);

    QTextEdit* XmlErreur;
    QWidget* Panneau;
    QPushButton* BoutonFermer;
    QPushButton* BoutonCopier;

    void BoutonCopierClick();
};

} // namespace quendal
