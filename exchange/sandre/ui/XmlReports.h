#pragma once

// The windows of the local check's outcome:
// - "XML - Règles métier" (TFicheXMLMetier): the errors the rule sheets
//   reported, the blocking ones in red, the verdict sentence, "Fermer",
//   "Copier" and, when no line blocks, "Forcer l'importation" (accepts);
// - "XML - Erreur" (TFicheXMLErreur): a parser or transformation error
//   text, "Fermer" and "Copier".

#include "exchange/sandre/core/ValidationRules.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QSize>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTextEdit;
class QVBoxLayout;
class QWidget;

namespace quendal {

// What the two windows share: the read-only view of the text filling the
// window above the bottom panel, whose row holds "Fermer" (Cancel) and
// "Copier" (the whole text to the clipboard) side by side in the middle.
class TFicheXMLTexte : public QDialog {
    Q_OBJECT
public:
    QTextEdit* XmlErreur;
    QWidget* Panneau;
    QPushButton* BoutonFermer;
    QPushButton* BoutonCopier;

    void BoutonCopierClick();

protected:
    // `caption`, the client size, the panel's height.
    TFicheXMLTexte(QWidget* aOwner, const QString& caption, QSize size, int panelHeight);
    // Shows the lines, each in its colour, the caret at the start.
    void showLines(const QList<std::pair<QString, QColor>>& lines);
    QVBoxLayout* m_panel;   // the panel's rows, the buttons' last
    QHBoxLayout* m_buttons; // the buttons' row
};

class TFicheXMLMetier : public TFicheXMLTexte {
    Q_OBJECT
public:
    // The report `_Erreur` of the file `_Fichier` (full path); its verdict
    // is read from L_REGLES_METIER (raises DbError).
    TFicheXMLMetier(QWidget* aOwner, const QString& _Erreur, const QString& _Fichier);
    // The same with the verdict already read.
    TFicheXMLMetier(QWidget* aOwner, const sandre::RuleVerdict& verdict, const QString& _Fichier);

    QLabel* LabelMessage;
    QPushButton* BoutonForcerImport;

    bool forcingOffered() const { return m_verdict.forcingOffered(); }

private:
    sandre::RuleVerdict m_verdict;
};

class TFicheXMLErreur : public TFicheXMLTexte {
    Q_OBJECT
public:
    TFicheXMLErreur(QWidget* aOwner, const QString& _Erreur);
};

} // namespace quendal
