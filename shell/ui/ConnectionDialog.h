#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace quendal {

class TEnhancedEdit;

// The connection dialog: edits the settings of the instance in use, lists the
// databases of a server and can create a new one. Results: Accepted
// (validated), the creation result `DatabaseCreated`, or Rejected.
class TFicheConnectionPostGreSQL : public QDialog {
    Q_OBJECT
public:
    static constexpr int DatabaseCreated = 6; // the "Yes" result

    TFicheConnectionPostGreSQL(QWidget* owner, const QString& aServer, const QString& aPort, const QString& aUserName,
                               const QString& aPassword, const QString& aDatabase);

    QGroupBox* GroupeConnexion;
    TEnhancedEdit* Server;
    TEnhancedEdit* Port;
    TEnhancedEdit* UserName;
    QLineEdit* Password;
    QComboBox* Database;
    QPushButton* BoutonRefresh;
    QPushButton* BoutonCreation;
    QPushButton* BoutonValider;
    QPushButton* BoutonAnnuler;

    void BoutonValiderClick();
    void BoutonCreationClick();
    void BoutonRefreshClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool serverFieldsFilled() const;
};

// Shows the connection dialog over the instance settings; when it is
// validated (or a database created) the settings go to the globals and the
// INI file (the password to the PostgreSQL password file). True then.
bool SelectDatabaseParams(QWidget* owner = nullptr);

} // namespace quendal
