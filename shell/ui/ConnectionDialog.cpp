/*
 * Implements the PostgreSQL connection dialog and the function that runs it over the settings held
 * in the globals. The constructor fills the form from the settings it is given. Valider checks the
 * fields in turn and accepts. The creation and refresh buttons each open a short-lived connection
 * to the server's maintenance database through serverConnection. A successful creation ends the
 * dialog with DatabaseCreated instead of Accepted. SelectDatabaseParams treats both results as
 * success, copies the fields back into the globals and then saves them; a failure to save is
 * reported, not passed on.
 */
#include "shell/ui/ConnectionDialog.h"

#include "platform/db/Connection.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace quendal {

namespace {

// Beeps, then shows the text as a warning. Every failure of the creation and refresh buttons goes
// through here and leaves the dialog open.
void warn(const QString& text)
{
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, text);
}

// A connection to the server alone, for listing and creating databases: the
// server's maintenance database "postgres".
std::unique_ptr<db::Connection> serverConnection(const TFicheConnectionPostGreSQL& d, QString* error)
{
    // The parameters come from the dialog's current fields, not from the globals, so edits not yet
    // validated are the ones tried.
    db::ConnectionParams p;
    p.server = d.Server->text();
    p.port = int(d.Port->IntegerOf());
    p.user = d.UserName->text();
    p.password = d.Password->text();
    p.database = QStringLiteral("postgres");
    p.applicationName = QString::fromLatin1(kApplicationName);
    auto c = std::make_unique<db::Connection>(p);
    // A failure to open returns null with the server's message in *error, so error must not be
    // null. Only db::DbError is caught here.
    try {
        c->open();
    } catch (const db::DbError& e) {
        *error = e.message();
        return nullptr;
    }
    return c;
}

} // namespace

// CustomizeWindowHint with only WindowTitleHint keeps the title bar but drops the system buttons,
// so the dialog ends through its own buttons or Escape.
TFicheConnectionPostGreSQL::TFicheConnectionPostGreSQL(QWidget* owner, const QString& aServer, const QString& aPort,
                                                       const QString& aUserName, const QString& aPassword,
                                                       const QString& aDatabase)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Paramètres de connexion à PostgreSQL"));
    new TkEnterAsTab(this);

    GroupeConnexion = new QGroupBox(this);
    Server = new TEnhancedEdit(GroupeConnexion);
    Server->setToolTip(QStringLiteral("Si le serveur PostgreSQL est sur le même poste indiquer [localhost]"));
    Port = new TEnhancedEdit(GroupeConnexion);
    Port->SetEditType(EtInteger);
    Port->SetEditAlignment(Qt::AlignRight | Qt::AlignVCenter);
    UserName = new TEnhancedEdit(GroupeConnexion);
    UserName->setToolTip(QStringLiteral("Par défaut [postgres]"));
    UserName->SetEditUseColorEnter(false);
    Password = new QLineEdit(GroupeConnexion);
    Password->setEchoMode(QLineEdit::Password);
    // The dialog watches this field's focus events to colour it; see eventFilter.
    Password->installEventFilter(this);
    Database = new QComboBox(GroupeConnexion);
    // Editable, so a name that is not yet on the server can be typed and then created.
    Database->setEditable(true);
    BoutonRefresh = new QPushButton(GroupeConnexion);
    BoutonRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    BoutonRefresh->setToolTip(QStringLiteral("Liste des bases de données du serveur"));
    BoutonCreation = new QPushButton(QStringLiteral("Créer la base de données"), GroupeConnexion);

    auto* databaseRow = new QHBoxLayout;
    databaseRow->addWidget(Database, 1);
    databaseRow->addWidget(BoutonRefresh);
    auto* form = new QFormLayout(GroupeConnexion);
    form->addRow(QStringLiteral("Serveur"), Server);
    form->addRow(QStringLiteral("Port"), Port);
    form->addRow(QStringLiteral("Nom d'utilisateur"), UserName);
    form->addRow(QStringLiteral("Mot de passe"), Password);
    form->addRow(QStringLiteral("Base de données"), databaseRow);
    // The empty label places the creation button under the field column.
    form->addRow(QString(), BoutonCreation);

    BoutonValider = new QPushButton(QStringLiteral("Valider"), this);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonValider);
    buttons->addWidget(BoutonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupeConnexion);
    layout->addLayout(buttons);

    connect(BoutonValider, &QPushButton::clicked, this, &TFicheConnectionPostGreSQL::BoutonValiderClick);
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(BoutonCreation, &QPushButton::clicked, this, &TFicheConnectionPostGreSQL::BoutonCreationClick);
    connect(BoutonRefresh, &QPushButton::clicked, this, &TFicheConnectionPostGreSQL::BoutonRefreshClick);

    Server->setText(aServer);
    // The port in the regional number format; 5432 when it is not a number.
    bool ok = false;
    // For example " 5433 " trims to 5433, while "abc" or an empty text fails to parse and shows
    // 5432.
    const qint64 port = aPort.trimmed().toLongLong(&ok);
    Port->setText(formatNumber(double(ok ? port : 5432), 0));
    UserName->setText(aUserName);
    Password->setText(aPassword);
    Database->setEditText(aDatabase);
    Server->setFocus();
}

bool TFicheConnectionPostGreSQL::eventFilter(QObject* watched, QEvent* event)
{
    // The password field is aqua while it has the focus.
    if (watched == Password) {
        // The style sheet is set on focus-in and cleared on focus-out; the event is never consumed
        // and always goes on to the base filter.
        if (event->type() == QEvent::FocusIn)
            Password->setStyleSheet(QStringLiteral("QLineEdit { background-color: aqua; }"));
        else if (event->type() == QEvent::FocusOut)
            Password->setStyleSheet(QString());
    }
    return QDialog::eventFilter(watched, event);
}

bool TFicheConnectionPostGreSQL::serverFieldsFilled() const
{
    // Only the four fields needed to reach the server are checked; listing needs no database name.
    return !Server->IsNullT() && !Port->IsNullT() && !UserName->IsNullT() && !Password->text().isEmpty();
}

void TFicheConnectionPostGreSQL::BoutonValiderClick()
{
    // Each check returns at the first empty field, in form order, and passes that field to
    // ShowErrorAndFocus; the dialog stays open.
    if (Server->IsNullT())
        return ShowErrorAndFocus(QStringLiteral("Veuillez renseigner un nom de serveur pour PostgreSQL."), Server);
    if (Port->IsNullT())
        return ShowErrorAndFocus(QStringLiteral("Veuillez renseigner un numéro de port pour PostgreSQL."), Port);
    if (UserName->IsNullT())
        return ShowErrorAndFocus(QStringLiteral("Veuillez renseigner un nom d'utilisateur pour l'accès à PostgreSQL."),
                                 UserName);
    if (Password->text().isEmpty())
        return ShowErrorAndFocus(QStringLiteral("Veuillez renseigner un mot de passe pour l'accès à PostgreSQL."),
                                 Password);
    // Only an empty name is refused; whether the database exists on the server is not checked.
    if (Database->currentText().isEmpty())
        return ShowErrorAndFocus(
            QStringLiteral("Veuillez renseigner un nom de base de données à utiliser pour PostgreSQL."), Database);
    accept();
}

void TFicheConnectionPostGreSQL::BoutonCreationClick()
{
    if (!serverFieldsFilled() || Database->currentText().isEmpty())
        return warn(QStringLiteral("Il manque des informations pour créer la base de données"));
    QString error;
    auto server = serverConnection(*this, &error);
    if (!server)
        return warn(QStringLiteral("Erreur de connexion au serveur PostgreSQL (%1)").arg(error));
    try {
        // The name is lower-cased, as an unquoted name would be, and quoted.
        server->createDatabase(Database->currentText().toLower());
    } catch (const db::DbError& e) {
        return warn(QStringLiteral("Erreur de création de la base de données (%1)").arg(e.message()));
    }
    // DatabaseCreated rather than Accepted tells the caller to store the lower-cased name that was
    // actually created. The connection object is destroyed when server goes out of scope.
    done(DatabaseCreated);
}

void TFicheConnectionPostGreSQL::BoutonRefreshClick()
{
    // Returns silently when a server field is empty, whereas creation warns.
    if (!serverFieldsFilled())
        return;
    QString error;
    auto server = serverConnection(*this, &error);
    if (!server)
        return warn(QStringLiteral("Erreur de connexion au serveur PostgreSQL (%1)").arg(error));
    // The typed text is kept across clear() and put back afterwards, so a refresh never loses the
    // name being edited.
    const QString typed = Database->currentText();
    Database->clear();
    try {
        Database->addItems(server->listDatabases()); // templates are not listed
    } catch (const db::DbError&) {
    }
    Database->setEditText(typed);
}

bool SelectDatabaseParams(QWidget* owner)
{
    Globals& g = globals();
    TFicheConnectionPostGreSQL dialog(owner, g.aServer, g.aPort, g.aUserName, g.aPassword, g.aDatabase);
    const int result = dialog.exec();
    // Rejected, or any other result, leaves the globals untouched.
    if (result != QDialog::Accepted && result != TFicheConnectionPostGreSQL::DatabaseCreated)
        return false;
    g.aServer = dialog.Server->text();
    // The field holds a number in regional format; readInteger parses it back, and text it cannot
    // parse stores an empty port.
    const auto port = readInteger(dialog.Port->text());
    g.aPort = port ? QString::number(*port) : QString();
    g.aUserName = dialog.UserName->text();
    g.aPassword = dialog.Password->text();
    // After a creation, "MaBase" is stored as "mabase" to match the database created; a validated
    // name is stored as typed.
    g.aDatabase = result == TFicheConnectionPostGreSQL::DatabaseCreated ? dialog.Database->currentText().toLower()
                                                                        : dialog.Database->currentText();
    try {
        // By now the globals already hold the new settings, so they stay in force for the run and
        // true is returned even when saving fails.
        saveConnectionSettings();
    } catch (const std::exception& e) {
        ui::prompts().message(ui::MessageKind::Warning,
                              QStringLiteral("Les paramètres de connexion n'ont pas pu être enregistrés (%1).")
                                  .arg(QString::fromUtf8(e.what())));
    }
    return true;
}

} // namespace quendal
