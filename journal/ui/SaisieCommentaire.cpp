/*
 * Builds and drives the comment window of a work, or of its network when network is true. Each
 * comment has a start date, an end date and free text, and is identified by CODE_COMMENTAIRE.
 * Scroll shows the current row's comment, read by that code, or today's dates with no text.
 * Ajouter sets m_code to 0 and presets both dates to m_lastDate; Modifier sets m_code to the row's
 * code. BoutonValiderClick saves with m_code and sends each refusal status to the field it
 * concerns. m_lastDate starts at the journal's last date and then follows the start of each saved
 * comment.
 */
#include "journal/ui/SaisieCommentaire.h"

#include "journal/ui/JournalFields.h"
#include "journal/ui/JournalKeys.h"
#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/WindowGuard.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quendal {

using namespace journal;

namespace {

// Clears closeCancelsEntry, onlyEnteredRows and deleteButton, flags the sludge windows leave as
// constructed.
TJournalFrame::Options commentOptions()
{
    TJournalFrame::Options o;
    o.closeCancelsEntry = false;
    o.onlyEnteredRows = false;
    o.deleteButton = false;
    return o;
}

} // namespace

TFicheSaisieCommentaire::TFicheSaisieCommentaire(QWidget* aOwner, const QString& aStep, bool network)
    : TJournalWindow(aOwner, commentOptions(), dataConnection(), network, aStep)
{
    GroupeListe->setTitle(QStringLiteral(" Liste des commentaires "));
    GroupeSaisie->setTitle(QStringLiteral(" Saisie d'un commentaire "));
    buildEntry();
    setFixedSize(640, 600);
    openList(m_journal.list());
    // Seeds the starting dates of the first added comment.
    m_lastDate = m_journal.lastDate();
}

void TFicheSaisieCommentaire::buildEntry()
{
    QWidget* g = GroupeSaisie;
    LabelDebut = new QLabel(QStringLiteral("Début"), g);
    DateDebut = entryDatePicker(g, QStringLiteral("DateDebut"));
    LabelFin = new QLabel(QStringLiteral("Fin"), g);
    DateFin = entryDatePicker(g, QStringLiteral("DateFin"));
    LabelCommentaire = new QLabel(QStringLiteral("Commentaires"), g);
    Commentaire = commentEdit(g);
    commentForm(g, LabelDebut, DateDebut, LabelFin, DateFin, LabelCommentaire, Commentaire);
}

void TFicheSaisieCommentaire::listOpened()
{
    db::Query* q = LaRequete;
    listColumn(q, GrilleMesure, QStringLiteral("DATE_DEBUT"), QStringLiteral("Date de début"), 120, Qt::AlignHCenter,
               QStringLiteral("DD/MM/YYYY"));
    listColumn(q, GrilleMesure, QStringLiteral("DATE_FIN"), QStringLiteral("Date de fin"), 120, Qt::AlignHCenter,
               QStringLiteral("DD/MM/YYYY"));
    hideColumns(q, {"CODE_COMMENTAIRE"});
}

void TFicheSaisieCommentaire::Scroll()
{
    // Modifying needs a row.
    BoutonModifier->setEnabled(hasRow());
    std::optional<Comment> shown;
    if (hasRow())
        shown = m_journal.read(LaRequete->field(QStringLiteral("CODE_COMMENTAIRE")).toInt());
    // A row whose code reads back nothing is shown like no row at all: today's dates and empty
    // text.
    if (!shown) {
        DateDebut->setDate(QDate::currentDate());
        DateFin->setDate(QDate::currentDate());
        Commentaire->clear();
        return;
    }
    DateDebut->setDate(shown->debut);
    DateFin->setDate(shown->fin);
    Commentaire->setPlainText(shown->text);
}

void TFicheSaisieCommentaire::Ajouter()
{
    SetState(false);
    m_code = 0;
    // A new comment starts on m_lastDate, which is the last saved start or, before any save, the
    // journal's last date.
    DateDebut->setDate(m_lastDate);
    DateFin->setDate(m_lastDate);
    Commentaire->clear();
    DateDebut->setFocus();
}

void TFicheSaisieCommentaire::Modifier()
{
    // Unlike the sludge windows, this one checks only that a row exists; there is no rowEditable
    // test.
    if (!hasRow())
        return;
    SetState(false);
    m_code = LaRequete->field(QStringLiteral("CODE_COMMENTAIRE")).toInt();
    DateDebut->setFocus();
}

void TFicheSaisieCommentaire::BoutonValiderClick()
{
    BoutonValider->setFocus();
    const Comment comment{DateDebut->date(), DateFin->date(), Commentaire->toPlainText()};
    const CommentSave s = m_journal.save(comment, m_code);
    // Every status except Saved returns and keeps the entry state. Each refusal focuses its field,
    // and Gone goes through showGone.
    switch (s.status) {
    case CommentSave::Status::Saved:
        break;
    case CommentSave::Status::LastRequired:
        return ShowErrorAndFocus(s.message, DateFin);
    case CommentSave::Status::TextRequired:
        return ShowErrorAndFocus(s.message, Commentaire);
    case CommentSave::Status::Gone:
        return showGone(s.message);
    case CommentSave::Status::FirstRequired:
    case CommentSave::Status::FirstAfterLast:
    case CommentSave::Status::Taken:
    case CommentSave::Status::Failed:
        return ShowErrorAndFocus(s.message, DateDebut);
    }
    // The next Ajouter starts on this comment's start date.
    m_lastDate = comment.debut;
    SetState(true);
    // s.code identifies the saved comment by CODE_COMMENTAIRE. m_code then returns to 0, as after
    // Ajouter.
    showSaved(comment.debut.year(), {QStringLiteral("CODE_COMMENTAIRE")}, {s.code});
    m_code = 0;
}

void TFicheSaisieCommentaire::Supprimer()
{
    if (!hasRow())
        return;
    const QString format = QStringLiteral("dd/MM/yyyy");
    if (!ui::prompts().confirm(QStringLiteral("Supprimer le commentaire du %1 au %2 ?")
                                   .arg(LaRequete->field(QStringLiteral("DATE_DEBUT")).toDateTime().toString(format),
                                        LaRequete->field(QStringLiteral("DATE_FIN")).toDateTime().toString(format))))
        return;
    // When remove fails, it writes its reason into refusal.
    QString refusal;
    if (!m_journal.remove(LaRequete->field(QStringLiteral("CODE_COMMENTAIRE")).toInt(), &refusal))
        return showActionError(refusal); // the comment stays listed
    showDeleted();
}

bool TFicheSaisieCommentaire::eventFilter(QObject* watched, QEvent* event)
{
    // A JournalKeys is built for each event over the grid and the comment edit, with Ajouter and
    // Supprimer as callbacks. Events it does not handle go on to the base filter.
    const JournalKeys keys{this, GrilleMesure, Commentaire, [this] { Ajouter(); }, [this] { Supprimer(); }};
    return keys.filter(watched, event) || TJournalFrame::eventFilter(watched, event);
}

} // namespace quendal
