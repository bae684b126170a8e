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

constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

QTextEdit* reportView(QWidget* parent)
{
    auto* view = new QTextEdit(parent);
    view->setReadOnly(true);
    view->setLineWrapMode(QTextEdit::NoWrap);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The error texts align their labels with spaces.
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return view;
}

// Appends the lines, each in its colour, and puts the caret back at the
// start of the text.
void fill(QTextEdit* view, const QList<std::pair<QString, QColor>>& lines)
{
    QTextCursor cursor(view->document());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        QTextCharFormat format;
        format.setForeground(lines[i].second);
        cursor.insertText(lines[i].first, format);
    }
    view->moveCursor(QTextCursor::Start);
}

// Dialogs of the check come up in the middle of the screen.
void centre(QDialog* dialog)
{
    if (QScreen* s = dialog->screen())
        dialog->move(s->availableGeometry().center() - dialog->rect().center());
}

void copyAll(QTextEdit* view)
{
    view->selectAll();
    view->copy();
}

} // namespace

TFicheXMLMetier::TFicheXMLMetier(QWidget* aOwner, const QString& _Erreur, const QString& _Fichier)
    : TFicheXMLMetier(aOwner, sandre::ruleVerdict(dataConnection(), _Erreur), _Fichier)
{
}

TFicheXMLMetier::TFicheXMLMetier(QWidget* aOwner, const sandre::RuleVerdict& verdict, const QString& _Fichier)
    : QDialog(aOwner, kDialogFlags), m_verdict(verdict)
{
    setWindowTitle(QStringLiteral("XML - Règles métier"));
    resize(784, 558);

    XmlErreur = reportView(this);
    Panneau = new QWidget(this);
    Panneau->setFixedHeight(81);
    LabelMessage = new QLabel(sandre::ruleVerdictMessage(verdict, _Fichier), Panneau);
    LabelMessage->setWordWrap(true);
    LabelMessage->setMinimumHeight(2 * LabelMessage->fontMetrics().lineSpacing());
    BoutonFermer = new QPushButton(QStringLiteral("Fermer"), Panneau);
    BoutonCopier = new QPushButton(QStringLiteral("Copier"), Panneau);
    BoutonForcerImport = new QPushButton(QStringLiteral("Forcer l'importation"), Panneau);
    BoutonForcerImport->setVisible(verdict.forcingOffered());

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BoutonFermer);
    buttons->addSpacing(16);
    buttons->addWidget(BoutonCopier);
    buttons->addStretch(1);
    buttons->addWidget(BoutonForcerImport);
    auto* panel = new QVBoxLayout(Panneau);
    panel->setContentsMargins(8, 4, 8, 8);
    panel->addWidget(LabelMessage);
    panel->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(XmlErreur, 1);
    layout->addWidget(Panneau);

    QList<std::pair<QString, QColor>> lines;
    for (const sandre::RuleLine& line : verdict.lines)
        lines.append({line.text, line.blocking ? QColor(Qt::red) : palette().color(QPalette::Text)});
    fill(XmlErreur, lines);

    connect(BoutonFermer, &QPushButton::clicked, this, &QDialog::reject);
    connect(BoutonCopier, &QPushButton::clicked, this, &TFicheXMLMetier::BoutonCopierClick);
    connect(BoutonForcerImport, &QPushButton::clicked, this, &QDialog::accept);
    BoutonFermer->setDefault(true);
    centre(this);
}

void TFicheXMLMetier::BoutonCopierClick()
{
    copyAll(XmlErreur);
}

TFicheXMLErreur::TFicheXMLErreur(QWidget* aOwner, const QString& _Erreur) : QDialog(aOwner, kDialogFlags)
{
    setWindowTitle(QStringLiteral("XML - Erreur"));
    resize(784, 196);

    XmlErreur = reportView(this);
    Panneau = new QWidget(this);
    Panneau->setFixedHeight(40);
    BoutonFermer = new QPushButton(QStringLiteral("Fermer"), Panneau);
    BoutonCopier = new QPushButton(QStringLiteral("Copier"), Panneau);
    auto* buttons = new QHBoxLayout(Panneau);
    buttons->setContentsMargins(8, 4, 8, 4);
    buttons->addStretch(1);
    buttons->addWidget(BoutonFermer);
    buttons->addSpacing(16);
    buttons->addWidget(BoutonCopier);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(XmlErreur, 1);
    layout->addWidget(Panneau);

    QList<std::pair<QString, QColor>> lines;
    for (const QString& line : sandre::textLines(_Erreur))
        lines.append({sandre::trimControls(line), palette().color(QPalette::Text)});
    fill(XmlErreur, lines);

    connect(BoutonFermer, &QPushButton::clicked, this, &QDialog::reject);
    connect(BoutonCopier, &QPushButton::clicked, this, &TFicheXMLErreur::BoutonCopierClick);
    BoutonFermer->setDefault(true);
    centre(this);
}

void TFicheXMLErreur::BoutonCopierClick()
{
    copyAll(XmlErreur);
}

} // namespace quendal
