/*
 * A dialog built on TImportFileWindow that imports one SANDRE measurement file, or a folder of
 * files once Ctrl+R has switched it to folder mode (Tag 1). BoutonRechercheClick puts the chosen
 * file or folder into Nom. BoutonCommencerClick reads the import settings and, inside runImport,
 * hands an ImportFilesContext to sandre::importFile or sandre::importFolder. Their importer
 * callback calls importOne for each working copy. importOne runs sandre::ImportXML on the window's
 * connection with hooks that drive the labels, the bar and the working state.
 */
#include "exchange/sandre/ui/Importation.h"

#include "shell/core/FileChooser.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/WindowGuard.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace quendal {

namespace {

const QString kFileLabel = QStringLiteral("Nom du fichier à importer");
const QString kFolderLabel = QStringLiteral("Nom du répertoire à importer");
const QString kFolderTitle = QStringLiteral("Importation d'un répertoire de mesures au format SANDRE");

} // namespace

TFicheImportation::TFicheImportation(QWidget* owner)
    : TFicheImportation(owner, dataConnection())
{
}

// The connection is held by reference, so it must outlive the window.
TFicheImportation::TFicheImportation(QWidget* owner, db::Connection& connection)
    : TImportFileWindow(owner, QStringLiteral("Importation d'un fichier de mesure au format SANDRE"), kFileLabel)
    , m_connection(connection)
{
    LabelVersion = new QLabel(this);
    LabelVersion->setAlignment(Qt::AlignHCenter);
    LabelEtat = new QLabel(QStringLiteral("Vérification des données :"), this);
    LabelEtat->setVisible(false);
    QPalette blueLabel = LabelProgression->palette();
    blueLabel.setColor(QPalette::WindowText, Qt::blue);
    LabelProgression->setPalette(blueLabel);

    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(LabelEtat);
    progressRow->addWidget(LabelProgression, 1);
    auto* layout = new QVBoxLayout(this);
    // The window's size follows its content, so it grows and shrinks as setWorking shows or hides
    // the progress widgets.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(LabelNom);
    layout->addLayout(nameRow());
    layout->addWidget(LabelVersion);
    layout->addLayout(progressRow);
    layout->addWidget(BarreProgression);
    layout->addLayout(buttonRow());

    connect(BoutonRecherche, &QPushButton::clicked, this, guardedSlot(this, &TFicheImportation::BoutonRechercheClick));
    connect(BoutonCommencer, &QPushButton::clicked, this, guardedSlot(this, &TFicheImportation::BoutonCommencerClick));
}

void TFicheImportation::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+R switches the mode; every other key gets QDialog's usual handling.
    if (event->key() == Qt::Key_R && (event->modifiers() & Qt::ControlModifier)) {
        guarded(this, [this] { toggleMode(); });
        return;
    }
    QDialog::keyPressEvent(event);
}

// Flips Tag between 0 and 1 and updates the label, title and tooltip to match.
void TFicheImportation::toggleMode()
{
    if (Tag == 0) {
        LabelNom->setText(kFolderLabel);
        setWindowTitle(kFolderTitle);
        BoutonRecherche->setToolTip(QStringLiteral("Sélection du répertoire"));
        Tag = 1;
    } else {
        LabelNom->setText(kFileLabel);
        setWindowTitle(QStringLiteral("Importation d'un fichier de mesures au format SANDRE"));
        BoutonRecherche->setToolTip(QStringLiteral("Sélection du fichier"));
        Tag = 0;
    }
}

void TFicheImportation::BoutonRechercheClick()
{
    if (Tag == 1) {
        FileDialogSettings settings = folderDialog(QStringLiteral("Sélection du répertoire qui contient les fichiers à importer"));
        settings.initialFolder = aDir.isEmpty() ? QDir::homePath() : aDir;
        if (const std::optional<QString> chosen = fileChooser().choose(settings)) {
            aDir = *chosen;
            // The folder always ends with '/', for example "/data/in" becomes "/data/in/".
            if (!aDir.endsWith(QLatin1Char('/')))
                aDir += QLatin1Char('/');
            Nom->setText(aDir);
        }
        return;
    }
    // In file mode the dialog starts in the folder stored under REP/IMPORT. That key is written
    // back even on a cancel, with the same value, or with the chosen file's folder.
    IniFile ini(globals()._Ini);
    FileDialogSettings settings;
    settings.title = QStringLiteral("Sélection du fichier à importer");
    settings.filter = QStringLiteral("Fichiers .xml (*.xml);;Fichiers .zip (*.zip);;Tous les fichiers (*)");
    settings.defaultSuffix = QStringLiteral("zip");
    settings.initialFolder = ini.readString(QStringLiteral("REP"), QStringLiteral("IMPORT"));
    if (const std::optional<QString> chosen = fileChooser().choose(settings)) {
        Nom->setText(*chosen);
        settings.initialFolder = QFileInfo(*chosen).absolutePath();
    }
    ini.writeString(QStringLiteral("REP"), QStringLiteral("IMPORT"), settings.initialFolder);
}

void TFicheImportation::BoutonCommencerClick()
{
    // The settings are read again at each run. Forced starts each run at true and is taken back
    // from the context at the end.
    const sandre::ImportSettings settings = sandre::readImportSettings();
    Recalcul = settings.Recalcul;
    RorC = settings.RorC;
    Forced = true;
    // A folder run's title: the folder mode, the mode of this run, then its
    // counter.
    if (Tag == 1)
        setWindowTitle(kFolderTitle
                       + (RorC == QLatin1String("R") ? QStringLiteral(" - Remplacer") : QStringLiteral(" - Compléter")));
    // Taken after the folder title is set, so the counter shows for example "<title> 3 / 10".
    const QString Cap = windowTitle();
    // Nothing is imported when nameChosen() is false.
    if (!nameChosen())
        return;

    runImport([&] {
        sandre::ImportFilesContext context;
        context.settings = settings;
        context.Forced = Forced;
        context.importer = [this](const QString& xmlCopy, const QString& chosen, const QString& entryRead) {
            return importOne(xmlCopy, chosen, entryRead);
        };
        if (Tag == 1) {
            // The folder is taken from Nom, which the user may have typed, not only from the last
            // choice.
            aDir = Nom->text();
            // The name shows each file while the run goes on; the folder
            // comes back once it is over, however it ends, for the next run.
            const auto folderBack = qScopeGuard([this] { Nom->setText(aDir); });
            context.showName = [this](const QString& entry) {
                Nom->setText(entry);
                repaintNow(true);
            };
            context.counter = [this, Cap](int reached, int count) {
                setWindowTitle(QStringLiteral("%1 %2 / %3").arg(Cap).arg(reached).arg(count));
            };
            sandre::importFolder(context, aDir);
        } else {
            sandre::importFile(context, Nom->text());
        }
        Forced = context.Forced;
    });
}

// Each file's request carries the window's mode and the RorC and Recalcul read at the start of the
// run.
sandre::ImportedFile TFicheImportation::importOne(const QString& xmlCopy, const QString& chosen, const QString& entryRead)
{
    sandre::ImportRequest request;
    request.aFileName = xmlCopy;
    request.chosenFile = chosen;
    request.entryRead = entryRead;
    request.folderMode = Tag == 1;
    request.RorC = RorC;
    request.Recalcul = Recalcul;
    sandre::ImportHooks hooks;
    hooks.progress = [this](const QString& text) {
        LabelProgression->setText(text);
        repaintNow();
    };
    hooks.bar = [this](int position, int maximum) { showBar(position, maximum); };
    hooks.version = [this](const QString& text) {
        LabelVersion->setText(text);
        repaintNow(true);
    };
    hooks.working = [this](bool working) { setWorking(working); };
    const sandre::ImportReport report = sandre::ImportXML(m_connection, request, hooks);
    // A file that was read to its end leaves the name empty; a refused or
    // failed one keeps it, for the user to see which.
    if (report.outcome == sandre::ImportOutcome::Imported || report.outcome == sandre::ImportOutcome::Stopped)
        Nom->clear();
    // A stopped file clears the name too, but only Imported counts as imported.
    return {report.outcome == sandre::ImportOutcome::Imported, report.logPath, report.logApart, report.rowsRefused};
}

// The progress widgets are shown only while working. m_waitCursor pushes the override cursor once
// and restores it once, so repeated calls keep Qt's cursor stack balanced. On the end, the labels
// return to their opening texts.
void TFicheImportation::setWorking(bool working)
{
    for (QWidget* w : {static_cast<QWidget*>(LabelEtat), static_cast<QWidget*>(LabelProgression),
                       static_cast<QWidget*>(BarreProgression)})
        w->setVisible(working);
    if (working && !m_waitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
    } else if (!working) {
        LabelEtat->setText(QStringLiteral("Vérification des données :"));
        LabelVersion->clear();
        LabelProgression->clear();
        if (m_waitCursor)
            QApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
    repaintNow(true);
}

} // namespace quendal
