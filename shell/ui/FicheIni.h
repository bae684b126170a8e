#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace quendal {

// Read-only view of the INI file, with a button that copies its text. The
// values of the "PASSWORD" section and of every key that names a password
// are shown (and copied) as "********".
class TFicheIni : public QDialog {
    Q_OBJECT
public:
    // Raises FileError when the file cannot be read.
    explicit TFicheIni(QWidget* owner);

    QPlainTextEdit* XmlErreur;
    QPushButton* BoutonFermer;
    QPushButton* BoutonCopier;

private:
    void BoutonCopierClick();
};

} // namespace quendal
