/*
 * Builds two small dialogs. TFicheDetailPluvio is read-only: its constructor lays out a
 * measurement grid, a disabled check box and a read-only comment, then fills all three. The check
 * box comes from excludesJ2 for the site and the year of the day, the comment from the caller, and
 * the grid rows from rainDetail for the point and the day. TFicheDeclassement asks for a comment:
 * "Annuler" rejects at once, while "Valider" goes through BoutonOkClick, which accepts only when
 * the text holds something besides blanks. After acceptance the caller reads the text through
 * comment().
 */
#include "consultation/ui/DetailPluvio.h"

#include "consultation/core/CollectionDays.h"
#include "consultation/ui/Grids.h"
#include "plant/ui/FormHelpers.h"
#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/WindowGuard.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

using namespace consultation;

namespace {

// The grid's columns in display order: query field, title, width in pixels, alignment. Each field
// must be a column of the rainDetail statement for its cell to show a value.
const std::vector<GridColumn> kColumns{
    {QStringLiteral("DATE_MESURE"), QStringLiteral("Date"), 70, Qt::AlignCenter},
    {QStringLiteral("PMO_LIBELLE"), QStringLiteral("Point de mesure"), 212, Qt::AlignLeft},
    {QStringLiteral("LIB_LONG"), QStringLiteral("Paramètre"), 240, Qt::AlignLeft},
    {QStringLiteral("SIGNE"), QStringLiteral(" "), 30, Qt::AlignCenter},
    {QStringLiteral("VALEUR"), QStringLiteral("Valeur"), 100, Qt::AlignRight},
    {QStringLiteral("LIB_UNITE"), QStringLiteral("Unité"), 100, Qt::AlignCenter},
    {QStringLiteral("LIB_FINALITE"), QStringLiteral("Finalité"), 180, Qt::AlignCenter},
};

} // namespace

TFicheDetailPluvio::TFicheDetailPluvio(QWidget* aOwner, int CODE_PTM, const QDateTime& DATE_MESURE,
                                       const QString& COMMENTAIR, const QString& S_ID)
    : QDialog(aOwner)
{
    // Kept for the whole constructor, so the wait cursor also covers the two database reads at its
    // end.
    WaitCursor wait;
    setWindowTitle(QStringLiteral("Mesures sur 3 jours"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    GroupeListeMesure = new QGroupBox(QStringLiteral(" Liste des mesures "), this);
    SJ2 = new QCheckBox(GroupeListeMesure);
    // Disabled so the box only shows the stored choice; nothing in this window writes it back.
    SJ2->setEnabled(false);
    LabelJ2 = new QLabel(QStringLiteral("Exclusion de J-2 pour l’estimation du temps de pluie"), GroupeListeMesure);
    LabelJ2->setToolTip(QStringLiteral("Si la case est cochée les calculs ne se feront dans ce cas qu’avec J et J-1"));
    auto* j2 = new QHBoxLayout;
    j2->addWidget(SJ2);
    j2->addWidget(LabelJ2, 1);
    // Created with an empty statement; openStatement gives it its rows once the grid's columns and
    // display formats are set.
    RequeteListeMesure = new db::Query(dataConnection(), QString(), this);
    DBTools = new TDBToolsUni(this);
    GrilleListeMesure = consultationGrid(GroupeListeMesure, RequeteListeMesure, DBTools, 16, false);
    setGridColumns(GrilleListeMesure, RequeteListeMesure, kColumns);
    RequeteListeMesure->setDisplayFormat(QStringLiteral("DATE_MESURE"), QStringLiteral("DD/MM/YYYY"));
    RequeteListeMesure->setDisplayFormat(QStringLiteral("VALEUR"), QStringLiteral("#,###,##0.00"));
    auto* list = new QVBoxLayout(GroupeListeMesure);
    list->addLayout(j2);
    list->addWidget(GrilleListeMesure, 1);

    GroupeCommentaire = new QGroupBox(QStringLiteral(" Commentaires pour le déclassement "), this);
    Commentaire = new QPlainTextEdit(GroupeCommentaire);
    // Read-only here: the comment is only shown, and it is never read back from this window.
    setMemoEditable(Commentaire, false);
    Commentaire->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    (new QVBoxLayout(GroupeCommentaire))->addWidget(Commentaire);
    GroupeCommentaire->setFixedHeight(120);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupeListeMesure, 1);
    layout->addWidget(GroupeCommentaire);
    resize(1180, 480);

    // The exclusion setting is looked up by site and by the calendar year of the measurement day,
    // not by the full date.
    SJ2->setChecked(excludesJ2(dataConnection(), S_ID, DATE_MESURE.date().year()));
    Commentaire->setPlainText(COMMENTAIR);
    // Opened last, so the rows arrive into a grid whose columns and formats are already in place.
    openStatement(RequeteListeMesure, rainDetail(CODE_PTM, DATE_MESURE));
}

TFicheDeclassement::TFicheDeclassement(QWidget* aOwner, const QString& aMsg1, const QString& aMsg2,
                                       const QString& aMsg3)
    : QDialog(aOwner)
{
    setWindowTitle(QStringLiteral("Déclassement"));
    // Unlike the measurement window, no WindowCloseButtonHint is asked for, which leaves "Valider"
    // and "Annuler" as the buttons for closing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    LabelDeclassement1 = new QLabel(aMsg1, this);
    LabelDeclassement2 = new QLabel(aMsg2, this);
    LabelDeclassement3 = new QLabel(aMsg3, this);
    GroupeCommentaire = new QGroupBox(QStringLiteral(" Commentaires pour le déclassement "), this);
    Commentaire = new QPlainTextEdit(GroupeCommentaire);
    setMemoEditable(Commentaire, true);
    Commentaire->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    (new QVBoxLayout(GroupeCommentaire))->addWidget(Commentaire);
    BoutonOk = new QPushButton(QStringLiteral("Valider"), this);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    // Neither button becomes the dialog's default, so pressing Enter fires neither of them.
    BoutonOk->setAutoDefault(false);
    BoutonAnnuler->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonOk);
    buttons->addWidget(BoutonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelDeclassement1);
    layout->addWidget(LabelDeclassement2);
    layout->addWidget(LabelDeclassement3);
    layout->addWidget(GroupeCommentaire, 1);
    layout->addLayout(buttons);
    resize(460, 300);
    Commentaire->setFocus();

    // "Valider" does not accept directly; BoutonOkClick decides, while "Annuler" rejects with no
    // check.
    connect(BoutonOk, &QPushButton::clicked, this, guardedSlot(this, &TFicheDeclassement::BoutonOkClick));
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFicheDeclassement::comment() const
{
    // Returned untrimmed: leading and trailing blanks and line breaks reach the caller as typed.
    return Commentaire->toPlainText();
}

void TFicheDeclassement::BoutonOkClick()
{
    // Only the trimmed text is tested, so "  \n " counts as empty and is refused, while " reason "
    // is accepted and comment() still returns it with its blanks.
    if (!Commentaire->toPlainText().trimmed().isEmpty()) {
        accept();
        return;
    }
    // On refusal the dialog stays open: a beep, a warning, and the focus goes back to the comment.
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, QStringLiteral("Veuillez saisir un commentaire avant de valider."));
    Commentaire->setFocus();
}

} // namespace quendal
