#pragma once

// The SANDRE import window "Importation d'un fichier de mesure au format
// SANDRE": one fct_assain file (".xml" or ".zip"), or, after Ctrl+R, every
// ".xml" file of a folder; "Commencer" imports it (core/ImportFiles.h for
// the working copies and the CONFIRM setting, core/ImportXml.h for the
// import of each file). While a file is imported the window grows to show
// the progress; its buttons stay disabled, and the window open, until the
// whole file or folder is done.

#include "exchange/sandre/core/ImportFiles.h"
#include "exchange/sandre/core/ImportXml.h"
#include "toolkit/ui/ImportFileWindow.h"

namespace quendal {

namespace db {
class Connection;
}

class TFicheImportation : public TImportFileWindow {
    Q_OBJECT
public:
    // On the data module's connection, or on `connection`.
    explicit TFicheImportation(QWidget* owner);
    TFicheImportation(QWidget* owner, db::Connection& connection);

    QLabel* LabelVersion;
    QLabel* LabelEtat;

    // 0: file mode, 1: folder mode.
    int Tag = 0;
    // The state kept between runs of the window.
    QString aDir;
    QString RorC = QStringLiteral("C");
    bool Recalcul = true;
    bool Forced = true;

    // Handlers.
    void BoutonRechercheClick();
    void BoutonCommencerClick();
    // Ctrl+R: file mode or folder mode.
    void toggleMode();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Imports one working copy (`chosen`: the file the user chose;
    // `entryRead`: the archive's entry read, when the log names it). True
    // when the file was imported.
    sandre::ImportedFile importOne(const QString& xmlCopy, const QString& chosen, const QString& entryRead);
    void setWorking(bool working) override;

    db::Connection& m_connection;
    bool m_waitCursor = false;
};

} // namespace quendal
