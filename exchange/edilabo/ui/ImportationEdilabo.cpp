/*
 * Lays the import window's widgets in one fixed-size column and handles its two buttons. "..."
 * reads the import folder and the EDILABO "LOG" setting from the INI file, lets the user pick a
 * file, then stores the folder back. "Commencer" hands the path to importResultsFile inside
 * runImport; each XML it yields goes to edilabo::ImportXML with progress, bar and working hooks
 * bound to this window, and the report it returns is kept for lastReport.
 */
#include "exchange/edilabo/ui/ImportationEdilabo.h"

#include "exchange/edilabo/core/ResultsFiles.h"
#include "shell/core/FileChooser.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/WindowGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

TFicheImportationEdilabo::TFicheImportationEdilabo(QWidget* owner)
    : TFicheImportationEdilabo(owner, dataConnection())
{
}

TFicheImportationEdilabo::TFicheImportationEdilabo(QWidget* owner, db::Connection& connection)
    : TImportFileWindow(owner, QStringLiteral("Importation d'un fichier EDILABO"),
                        QStringLiteral("Nom du fichier à importer"))
    , m_connection(connection)
{
    // Paths up to 1024 characters are accepted.
    Nom->setMaxLength(1024);
    // The "..." button takes no keyboard focus, so tabbing skips it.
    BoutonRecherche->setFocusPolicy(Qt::NoFocus);

    auto* layout = new QVBoxLayout(this);
    // With SetFixedSize the window follows its content, growing when the progress widgets are
    // shown and shrinking when they are hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(LabelNom);
    layout->addLayout(nameRow());
    layout->addWidget(BarreProgression);
    layout->addWidget(LabelProgression);
    layout->addLayout(buttonRow());

    connect(BoutonRecherche, &QPushButton::clicked, this,
            guardedSlot(this, &TFicheImportationEdilabo::BoutonRechercheClick));
    connect(BoutonCommencer, &QPushButton::clicked, this,
            guardedSlot(this, &TFicheImportationEdilabo::BoutonCommencerClick));
}

void TFicheImportationEdilabo::BoutonRechercheClick()
{
    IniFile ini(globals()._Ini);
    FileDialogSettings settings;
    settings.title = QStringLiteral("Sélection du fichier à importer");
    settings.filter = QStringLiteral("Tous les fichiers (*);;Fichiers (*.xml) (*.xml);;Fichiers (*.zip) (*.zip)");
    // The chooser opens in the folder saved under REP/IMPORT.
    settings.initialFolder = ini.readString(QStringLiteral("REP"), QStringLiteral("IMPORT"));
    // Edilabo is refreshed only here, "OUI" when the key is absent; a run started without pressing
    // "..." passes whatever it held before.
    Edilabo = ini.readString(QStringLiteral("EDILABO"), QStringLiteral("LOG"), QStringLiteral("OUI"));
    if (const std::optional<QString> chosen = fileChooser().choose(settings)) {
        Nom->setText(QDir::toNativeSeparators(*chosen));
        // The chosen file's folder, with a trailing slash, becomes the next starting folder.
        settings.initialFolder = QFileInfo(*chosen).absolutePath() + QLatin1Char('/');
    }
    // Written even when the choice is cancelled, in which case the folder read is written back
    // unchanged.
    ini.writeString(QStringLiteral("REP"), QStringLiteral("IMPORT"), settings.initialFolder);
}

void TFicheImportationEdilabo::BoutonCommencerClick()
{
    if (!nameChosen())
        return;
    runImport([this] {
        // The path goes back to forward slashes; the callback drops its second argument and passes
        // the text of Nom as the real file name.
        edilabo::importResultsFile(QDir::fromNativeSeparators(Nom->text()),
                                   [this](const QString& xml, const QString&) { ImportXML(xml, Nom->text()); });
    });
}

void TFicheImportationEdilabo::ImportXML(const QString& aTempFileName, const QString& aRealFileName)
{
    edilabo::ResultsRequest request;
    request.aTempFileName = aTempFileName;
    request.aRealFileName = aRealFileName;
    request.Edilabo = Edilabo;
    request.workstation = workstation;
    edilabo::ResultsHooks hooks;
    // After each message the window is repainted at once through repaintNow, so the text shows
    // while the import runs.
    hooks.progress = [this](const QString& text) {
        LabelProgression->setText(text);
        repaintNow(true);
    };
    hooks.bar = [this](int position, int maximum) { showBar(position, maximum); };
    hooks.working = [this](bool working) { setWorking(working); };
    // Each call replaces m_report, so lastReport holds the report of the last XML imported.
    m_report = edilabo::ImportXML(m_connection, request, hooks);
}

// On the end of a run the label is cleared and the bar reset to 0, so the next file starts from an
// empty display.
void TFicheImportationEdilabo::setWorking(bool working)
{
    BarreProgression->setVisible(working);
    LabelProgression->setVisible(working);
    if (!working) {
        LabelProgression->clear();
        BarreProgression->setValue(0);
    }
    repaintNow(true);
}

} // namespace quendal
