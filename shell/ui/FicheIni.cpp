#include "shell/ui/FicheIni.h"

#include "shell/core/Globals.h"
#include "toolkit/core/TextFile.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace quendal {

namespace {

// A key whose value is a password, whatever its section: PASSWORD, the
// misspelt PASSOWRD, PASSWD, PWD, MOT_DE_PASSE, MDP, SECRET...
bool isPasswordKey(const QString& key)
{
    static const QRegularExpression re(QStringLiteral("PASS|PWD|MDP|MOT_?DE_?PASSE|SECRET"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(key).hasMatch();
}

// The trimmed lines of an INI file with the values of the "PASSWORD"
// section, and of every key that names a password, shown as "********".
QStringList maskPasswords(const QStringList& lines)
{
    static const QString kMask = QStringLiteral("********");
    QStringList out;
    bool passwordSection = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            passwordSection = line.mid(1, line.size() - 2).trimmed().compare(QLatin1String("PASSWORD"),
                                                                            Qt::CaseInsensitive) == 0;
            out << line;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const bool comment = line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'));
        if (eq > 0 && !comment && !line.mid(eq + 1).trimmed().isEmpty()
            && (passwordSection || isPasswordKey(line.left(eq))))
            out << line.left(eq + 1) + kMask;
        else
            out << line;
    }
    return out;
}

} // namespace

TFicheIni::TFicheIni(QWidget* owner) : QDialog(owner)
{
    const QString path = QFileInfo(globals()._Ini).absoluteFilePath();
    setWindowTitle(QStringLiteral("Fichier de configuration ") + path);

    // The path, an empty line, then the file's lines (at least one),
    // trimmed, passwords masked: no window shows a password.
    QStringList lines{path, QString()};
    QStringList fileLines = readTextFile(globals()._Ini).lines;
    if (fileLines.isEmpty())
        fileLines.append(QString());
    lines.append(maskPasswords(fileLines));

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
