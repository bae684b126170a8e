#pragma once

// The results window "Importation d'un fichier EDILABO": the laboratory's
// results file (".xml" or ".zip") chosen with "...", then "Commencer"
// copies it into a working folder, checks it and imports it
// (core/ResultsFiles.h, core/ResultsImport.h). The window grows to show the
// progress while a file is imported; its buttons stay disabled, and the
// window open, until the file is done; it stays open for another file.

#include "exchange/edilabo/core/ResultsImport.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quendal {

class TEnhancedEdit;

namespace db {
class Connection;
}

class TFicheImportationEdilabo : public QDialog {
    Q_OBJECT
public:
    explicit TFicheImportationEdilabo(QWidget* owner);
    TFicheImportationEdilabo(QWidget* owner, db::Connection& connection);

    QLabel* LabelNom;
    TEnhancedEdit* Nom;
    QPushButton* BoutonRecherche;
    QPushButton* BoutonCommencer;
    QPushButton* BoutonQuitter;
    QProgressBar* BarreProgression;
    QLabel* LabelProgression;

    // INI section "EDILABO", key "LOG", read by the search button.
    QString Edilabo;
    // The report of the last run.
    const edilabo::ResultsReport& lastReport() const { return m_report; }
    // This workstation's name in the locks (the computer's when empty).
    QString workstation;

    void BoutonRechercheClick();
    void BoutonCommencerClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void ImportXML(const QString& aTempFileName, const QString& aRealFileName);
    void setWorking(bool working);
    void setButtonsEnabled(bool enabled);
    void repaintNow(bool force = false);

    db::Connection& m_connection;
    edilabo::ResultsReport m_report;
    bool m_running = false;
    QElapsedTimer m_repaint;
};

} // namespace quendal
