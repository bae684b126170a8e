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

class TFicheImportation : public QDialog {
    Q_OBJECT
public:
    // On the data module's connection, or on `connection`.
    explicit TFicheImportation(QWidget* owner);
    TFicheImportation(QWidget* owner, db::Connection& connection);

    QLabel* LabelNom;
    TEnhancedEdit* Nom;
    QPushButton* BoutonRecherche;
    QLabel* LabelVersion;
    QLabel* LabelEtat;
    QLabel* LabelProgression;
    QProgressBar* BarreProgression;
    QPushButton* BoutonCommencer;
    QPushButton* BoutonQuitter;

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
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Imports one working copy (`chosen`: the file the user chose).
    void importOne(const QString& xmlCopy, const QString& chosen);
    // The working layout of a file's import (true), or the window at rest.
    void setWorking(bool working);
    void setButtonsEnabled(bool enabled);
    // Lets the window repaint, at most every 100 ms.
    void repaintNow(bool force = false);

    db::Connection& m_connection;
    bool m_running = false;
    bool m_waitCursor = false;
    QElapsedTimer m_repaint;
};

} // namespace quendal
