#include "exchange/edilabo/ui/ImportationEdilabo.h"

#include "exchange/edilabo/core/ResultsFiles.h"
#include "platform/ui/Prompts.h"
#include "shell/core/FileChooser.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/WindowGuard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QVBoxLayout>

namespace quendal {

TFicheImportationEdilabo::TFicheImportationEdilabo(QWidget* owner)
    : TFicheImportationEdilabo(owner, dataConnection())
{
}

TFicheImportationEdilabo::TFicheImportationEdilabo(QWidget* owner, db::Connection& connection)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_connection(connection)
{
    setWindowTitle(QStringLiteral("Importation d'un fichier EDILABO"));

    LabelNom = new QLabel(QStringLiteral("Nom du fichier à importer"), this);
    LabelNom->setAlignment(Qt::AlignHCenter);
    Nom = new TEnhancedEdit(this);
    Nom->setReadOnly(true);
    Nom->setFocusPolicy(Qt::NoFocus);
    Nom->setMaxLength(1024);
    Nom->SetEditUseColorEnter(false);
    Nom->SetColor(palette().color(QPalette::Button));
    QPalette blue = Nom->palette();
    blue.setColor(QPalette::Text, Qt::blue);
    Nom->setPalette(blue);
    Nom->setMinimumWidth(540);
    LabelNom->setBuddy(Nom);
    BoutonRecherche = new QPushButton(QStringLiteral("..."), this);
    BoutonRecherche->setToolTip(QStringLiteral("Recherche du fichier texte"));
    BoutonRecherche->setFocusPolicy(Qt::NoFocus);
    BoutonRecherche->setFixedWidth(32);
    BoutonCommencer =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Commencer"), this);
    BoutonQuitter = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Quitter"), this);
    for (QPushButton* b : {BoutonCommencer, BoutonQuitter}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
    }
    BarreProgression = new QProgressBar(this);
    BarreProgression->setTextVisible(false);
    BarreProgression->setVisible(false);
    LabelProgression = new QLabel(this);
    LabelProgression->setVisible(false);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(Nom, 1);
    nameRow->addWidget(BoutonRecherche);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BoutonCommencer);
    buttons->addSpacing(24);
    buttons->addWidget(BoutonQuitter);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(LabelNom);
    layout->addLayout(nameRow);
    layout->addWidget(BarreProgression);
    layout->addWidget(LabelProgression);
    layout->addLayout(buttons);

    connect(BoutonRecherche, &QPushButton::clicked, this,
            guardedSlot(this, &TFicheImportationEdilabo::BoutonRechercheClick));
    connect(BoutonCommencer, &QPushButton::clicked, this,
            guardedSlot(this, &TFicheImportationEdilabo::BoutonCommencerClick));
    connect(BoutonQuitter, &QPushButton::clicked, this, &QDialog::reject);
}

void TFicheImportationEdilabo::closeEvent(QCloseEvent* event)
{
    // A file being imported keeps the window open.
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFicheImportationEdilabo::reject()
{
    if (!m_running)
        QDialog::reject();
}

void TFicheImportationEdilabo::BoutonRechercheClick()
{
    IniFile ini(globals()._Ini);
    FileDialogSettings settings;
    settings.title = QStringLiteral("Sélection du fichier à importer");
    settings.filter = QStringLiteral("Tous les fichiers (*);;Fichiers (*.xml) (*.xml);;Fichiers (*.zip) (*.zip)");
    settings.initialFolder = ini.readString(QStringLiteral("REP"), QStringLiteral("IMPORT"));
    Edilabo = ini.readString(QStringLiteral("EDILABO"), QStringLiteral("LOG"), QStringLiteral("OUI"));
    if (const std::optional<QString> chosen = fileChooser().choose(settings)) {
        Nom->setText(QDir::toNativeSeparators(*chosen));
        settings.initialFolder = QFileInfo(*chosen).absolutePath() + QLatin1Char('/');
    }
    ini.writeString(QStringLiteral("REP"), QStringLiteral("IMPORT"), settings.initialFolder);
}

void TFicheImportationEdilabo::BoutonCommencerClick()
{
    if (Nom->IsNullT()) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning, QStringLiteral("Veuillez définir le nom du fichier à importer !"));
        BoutonRecherche->setFocus();
        return;
    }
    m_running = true;
    setButtonsEnabled(false);
    const auto done = qScopeGuard([this] {
        m_running = false;
        setWorking(false);
        setButtonsEnabled(true);
    });
    edilabo::importResultsFile(QDir::fromNativeSeparators(Nom->text()),
                               [this](const QString& xml, const QString&) { ImportXML(xml, Nom->text()); });
}

void TFicheImportationEdilabo::ImportXML(const QString& aTempFileName, const QString& aRealFileName)
{
    edilabo::ResultsRequest request;
    request.aTempFileName = aTempFileName;
    request.aRealFileName = aRealFileName;
    request.Edilabo = Edilabo;
    request.workstation = workstation;
    edilabo::ResultsHooks hooks;
    hooks.progress = [this](const QString& text) {
        LabelProgression->setText(text);
        repaintNow(true);
    };
    hooks.bar = [this](int position, int maximum) {
        BarreProgression->setMaximum(std::max(maximum, 1));
        BarreProgression->setValue(std::min(position, std::max(maximum, 1)));
        repaintNow();
    };
    hooks.working = [this](bool working) { setWorking(working); };
    m_report = edilabo::ImportXML(m_connection, request, hooks);
}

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

void TFicheImportationEdilabo::setButtonsEnabled(bool enabled)
{
    for (QPushButton* b : {BoutonCommencer, BoutonQuitter, BoutonRecherche})
        b->setEnabled(enabled);
}

void TFicheImportationEdilabo::repaintNow(bool force)
{
    if (!force && m_repaint.isValid() && m_repaint.elapsed() < 100)
        return;
    m_repaint.start();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace quendal
