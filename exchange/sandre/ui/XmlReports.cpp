/*
 * Builds the check's two report windows on one base: a read-only, unwrapped, fixed-pitch text view
 * above a fixed-height panel with centred Fermer and Copier buttons. Subclasses add rows to that
 * panel through m_panel and m_buttons and fill the view through showLines. The rule report colours
 * blocking lines red and adds a forcing button that accepts the dialog; the error window shows
 * control-trimmed lines in the text colour.
 */
#include "exchange/sandre/ui/XmlReports.h"

#include "shell/core/ModuleDonnees.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace quendal {

namespace {

// A plain dialog frame with title, system menu and close button, and no minimise or maximise
// hints.
constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

QTextEdit* reportView(QWidget* parent)
{
    auto* view = new QTextEdit(parent);
    view->setReadOnly(true);
    view->setLineWrapMode(QTextEdit::NoWrap);
    // Both scroll bars are always shown, since lines are never wrapped and long reports scroll
    // sideways.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The error texts align their labels with spaces.
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return view;
}

// Dialogs of the check come up in the middle of the screen.
void centre(QDialog* dialog)
{
    // Skipped when no screen is known.
    if (QScreen* s = dialog->screen())
        dialog->move(s->availableGeometry().center() - dialog->rect().center());
}

} // namespace

TFicheXMLTexte::TFicheXMLTexte(QWidget* aOwner, const QString& caption, QSize size, int panelHeight)
    : QDialog(aOwner, kDialogFlags)
{
    setWindowTitle(caption);
    resize(size);
    XmlErreur = reportView(this);
    Panneau = new QWidget(this);
    Panneau->setFixedHeight(panelHeight);
    BoutonFermer = new QPushButton(QStringLiteral("Fermer"), Panneau);
    BoutonCopier = new QPushButton(QStringLiteral("Copier"), Panneau);
    // The stretches on both sides keep Fermer and Copier centred when the window is resized.
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch(1);
    m_buttons->addWidget(BoutonFermer);
    m_buttons->addSpacing(16);
    m_buttons->addWidget(BoutonCopier);
    m_buttons->addStretch(1);
    // Kept as a member so subclasses can insert rows above the buttons' row.
    m_panel = new QVBoxLayout(Panneau);
    m_panel->setContentsMargins(8, 4, 8, 4);
    m_panel->addLayout(m_buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(XmlErreur, 1);
    layout->addWidget(Panneau);
    connect(BoutonFermer, &QPushButton::clicked, this, &QDialog::reject);
    connect(BoutonCopier, &QPushButton::clicked, this, &TFicheXMLTexte::BoutonCopierClick);
    BoutonFermer->setDefault(true);
    centre(this);
}

void TFicheXMLTexte::showLines(const QList<std::pair<QString, QColor>>& lines)
{
    QTextCursor cursor(XmlErreur->document());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A new block only separates consecutive lines, so the text ends without an empty line;
        // each line gets its own char format for its colour.
        if (i > 0)
            cursor.insertBlock();
        QTextCharFormat format;
        format.setForeground(lines[i].second);
        cursor.insertText(lines[i].first, format);
    }
    // The view opens on the first line, not on the last one inserted.
    XmlErreur->moveCursor(QTextCursor::Start);
}

void TFicheXMLTexte::BoutonCopierClick()
{
    // Selecting everything first makes copy take the whole report whatever the user had selected;
    // the selection stays afterwards.
    XmlErreur->selectAll();
    XmlErreur->copy();
}

// Reads the verdict of _Erreur on the data module's connection, then delegates.
TFicheXMLMetier::TFicheXMLMetier(QWidget* aOwner, const QString& _Erreur, const QString& _Fichier)
    : TFicheXMLMetier(aOwner, sandre::ruleVerdict(dataConnection(), _Erreur), _Fichier)
{
}

TFicheXMLMetier::TFicheXMLMetier(QWidget* aOwner, const sandre::RuleVerdict& verdict, const QString& _Fichier)
    : TFicheXMLTexte(aOwner, QStringLiteral("XML - Règles métier"), QSize(784, 558), 81), m_verdict(verdict)
{
    LabelMessage = new QLabel(sandre::ruleVerdictMessage(verdict, _Fichier), Panneau);
    LabelMessage->setWordWrap(true);
    LabelMessage->setMinimumHeight(2 * LabelMessage->fontMetrics().lineSpacing());
    m_panel->insertWidget(0, LabelMessage);
    BoutonForcerImport = new QPushButton(QStringLiteral("Forcer l'importation"), Panneau);
    // Forcing is offered only when the verdict allows it; the button accepts the dialog, which the
    // caller reads as a request to force the import.
    BoutonForcerImport->setVisible(verdict.forcingOffered());
    m_buttons->addWidget(BoutonForcerImport);
    connect(BoutonForcerImport, &QPushButton::clicked, this, &QDialog::accept);

    QList<std::pair<QString, QColor>> lines;
    for (const sandre::RuleLine& line : verdict.lines)
        lines.append({line.text, line.blocking ? QColor(Qt::red) : palette().color(QPalette::Text)});
    showLines(lines);
}

TFicheXMLErreur::TFicheXMLErreur(QWidget* aOwner, const QString& _Erreur)
    : TFicheXMLTexte(aOwner, QStringLiteral("XML - Erreur"), QSize(784, 196), 40)
{
    QList<std::pair<QString, QColor>> lines;
    for (const QString& line : sandre::textLines(_Erreur))
        lines.append({sandre::trimControls(line), palette().color(QPalette::Text)});
    showLines(lines);
}

} // namespace quendal
