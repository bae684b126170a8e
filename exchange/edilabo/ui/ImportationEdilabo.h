#pragma once

// The results window "Importation d'un fichier EDILABO": the laboratory's
// results file (".xml" or ".zip") chosen with "...", then "Commencer"
// copies it into a working folder, checks it and imports it
// (core/ResultsFiles.h, core/ResultsImport.h). The window grows to show the
// progress while a file is imported; its buttons stay disabled, and the
// window open, until the file is done; it stays open for another file.

#include "exchange/edilabo/core/ResultsImport.h"
#include "toolkit/ui/ImportFileWindow.h"

namespace quendal {

namespace db {
class Connection;
}

class TFicheImportationEdilabo : public TImportFileWindow {
    Q_OBJECT
public:
    explicit TFicheImportationEdilabo(QWidget* owner);
    TFicheImportationEdilabo(QWidget* owner, db::Connection& connection);

    // INI section "EDILABO", key "LOG", read by the search button.
    QString Edilabo;
    // The report of the last run.
    const edilabo::ResultsReport& lastReport() const { return m_report; }
    // This workstation's name in the locks (the computer's when empty).
    QString workstation;

    void BoutonRechercheClick();
    void BoutonCommencerClick();

private:
    void ImportXML(const QString& aTempFileName, const QString& aRealFileName);
    void setWorking(bool working) override;

    db::Connection& m_connection;
    edilabo::ResultsReport m_report;
};

} // namespace quendal
