/*
 * Builds the four small dialogs with fixed layouts and default texts that callers adjust. Three of
 * them drop the title-bar buttons, ignore close events and, through the header's empty reject
 * overrides, ignore Escape, so they end only through done with a TModalResult from a button, or,
 * for the progress window, when the caller hides or deletes it. The year picker keeps a normal
 * frame with a close button and ends through accept or reject.
 */
#include "toolkit/ui/SmallDialogs.h"

#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/UpDown.h"

#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

namespace {

// Dialog frame without the title-bar buttons.
constexpr Qt::WindowFlags kNoTitleButtons =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;

} // namespace

// ------------------------------------------------------ TFicheProgression

TFicheProgression::TFicheProgression(QWidget* parent) : QDialog(parent, kNoTitleButtons)
{
    setWindowTitle(QStringLiteral(" "));
    setFixedSize(552, 61);
    BarreProgression = new QProgressBar(this);
    BarreProgression->setToolTip(QStringLiteral("Etat de la procédure en cours"));
    BarreProgression->setTextVisible(false);
    BarreProgression->setFixedSize(536, 16);
    // The bar starts empty, at 0 of 100.
    BarreProgression->setRange(0, 100);
    BarreProgression->setValue(0);
    Informations = new QLabel(QStringLiteral("Initialisation..."), this);
    Informations->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Informations->setToolTip(QStringLiteral("Procédure en cours"));
    Informations->setFixedSize(536, 21);
    QFont bold = Informations->font();
    bold.setBold(true);
    Informations->setFont(bold);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    layout->addWidget(BarreProgression);
    layout->addWidget(Informations);
}

void TFicheProgression::closeEvent(QCloseEvent* event)
{
    // Ignoring also stops close() called from code; the caller ends the window by hiding or
    // deleting it.
    event->ignore();
}

// --------------------------------------------------------- TFicheQuestion

TFicheQuestion::TFicheQuestion(QWidget* parent) : QDialog(parent, kNoTitleButtons)
{
    setWindowTitle(QStringLiteral("Confirmation"));
    setMinimumSize(408, 70);
    LabelTitre = new QLabel(QStringLiteral("Remplacer ou compléter les données sur la période "), this);
    LabelTitre->setWordWrap(true);
    BoutonNon = new QPushButton(QStringLiteral("Compléter"), this);
    BoutonOui = new QPushButton(QStringLiteral("Remplacer"), this);
    // Stretches on both sides: hiding BoutonNon leaves BoutonOui centred.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonNon);
    buttons->addWidget(BoutonOui);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelTitre);
    layout->addLayout(buttons);
    // Tab runs from left to right, Compléter then Remplacer.
    setTabOrder(BoutonNon, BoutonOui);
    connect(BoutonNon, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(BoutonOui, &QPushButton::clicked, this, [this] { done(mrYes); });
}

void TFicheQuestion::closeEvent(QCloseEvent* event)
{
    event->ignore(); // an answer must be chosen
}

// ------------------------------------------------------ TFicheTypeFichier

TFicheTypeFichier::TFicheTypeFichier(QWidget* parent, const QString& message, const QString& btn1,
                                     const QString& btn2, const QString& btn3)
    : QDialog(parent, kNoTitleButtons)
{
    setMinimumSize(448, 94);
    LabelMessage = new QLabel(message, this);
    LabelMessage->setAlignment(Qt::AlignCenter);
    LabelMessage->setWordWrap(true);
    LabelMessage->setMinimumSize(436, 52);
    Button1 = new QPushButton(btn1, this);
    // Created and laid out in the order 1, 3, 2, so Button3 sits in the middle, while the tab
    // order below runs 1, 2, 3.
    Button3 = new QPushButton(btn3, this);
    Button2 = new QPushButton(btn2, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button3);
    buttons->addWidget(Button2);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelMessage);
    layout->addLayout(buttons);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    // A button with an empty caption is hidden; the stretches on both sides keep the visible ones
    // centred.
    Button1->setVisible(!btn1.isEmpty());
    Button2->setVisible(!btn2.isEmpty());
    Button3->setVisible(!btn3.isEmpty());
    // The result follows the button, not its position: left mrOk, right mrCancel, middle mrAbort.
    connect(Button1, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(Button3, &QPushButton::clicked, this, [this] { done(mrAbort); });
}

void TFicheTypeFichier::closeEvent(QCloseEvent* event)
{
    event->ignore(); // an answer must be chosen
}

// ------------------------------------------------------ TFicheSaisieAnnee

TFicheSaisieAnnee::TFicheSaisieAnnee(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Sélection de l'année"));
    setMinimumSize(208, 78);
    Annee = new TEnhancedEdit(this);
    Annee->SetEditType(EtInteger);
    // The year is never typed: read-only and reached only by a click, it changes through the
    // up-down alone.
    Annee->setReadOnly(true);
    Annee->setFocusPolicy(Qt::ClickFocus);
    Annee->SetEditUseColorEnter(false);
    Annee->SetColor(palette().color(QPalette::Button));
    Annee->SetEditAlignment(Qt::AlignCenter);
    Annee->setMaxLength(4);
    UpDownAnnee = new TUpDown(this);
    UpDownAnnee->SetThousands(false);
    UpDownAnnee->SetRange(1990, 2100);
    UpDownAnnee->SetAssociate(Annee);
    // Starts on the current year.
    UpDownAnnee->SetPosition(QDate::currentDate().year());
    BoutonOk = new QPushButton(QStringLiteral("Valider"), this);
    // Enter anywhere in the dialog validates.
    BoutonOk->setDefault(true);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);

    auto* year = new QHBoxLayout;
    year->addStretch();
    year->addWidget(Annee);
    year->addWidget(UpDownAnnee);
    year->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BoutonOk);
    buttons->addWidget(BoutonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(year);
    layout->addLayout(buttons);
    connect(BoutonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace quendal
