#include "shell/ui/FicheIni.h"

#include "shell/core/Globals.h"
#include "toolkit/core/TextFile.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

TFicheIni::TFicheIni(QWidget* owner) : QDialog(owner)
{
    const QString path = QFileInfo(globals()._Ini).absoluteFilePath();
    setWindowTitle(QStringLiteral("Fichier de configuration ") + path);

    // The path, an empty line, then the file's lines (at least one), trimmed.
    QStringList lines{path, QString()};
    QStringList fileLines = readTextFile(globals()._Ini).lines;
    if (fileLines.isEmpty())
        fileLines.append(QString());
    for (const QString& l : fileLines)
        lines.append(l.trimmed());

    XmlErreur = new QPlainTextEdit(this);
    XmlErreur->setReadOnly(true);
    XmlErreur->setLineWrapMode(QPlainTextEdit::NoWrap);
    XmlErreur->setPlainText(lines.join(QLatin1Char('\n')));
    BoutonFermer = new QPushButton(QStringLiteral("Fermer"), this);
    BoutonCopier = new QPushButton(QStringLiteral("Copier"), this);
    connect(BoutonFermer, &QPushButton::clicked, this, &QDialog::reject);
    connect(BoutonCopier, &QPushButton::clicked, this, &TFicheIni::BoutonCopierClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonCopier);
    buttons->addWidget(BoutonFermer);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(XmlErreur);
    layout->addLayout(buttons);
    resize(640, 480);
}

void TFicheIni::BoutonCopierClick()
{
    QApplication::clipboard()->setText(XmlErreur->toPlainText());
}

} // namespace quendal
