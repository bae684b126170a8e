#pragma once

#include <QDialog>

#include <optional>

class QComboBox;
class QPushButton;

namespace quendal {

// The instance chooser: one line "[server].[database]" per instance section
// of the INI file.
class TFicheSelectionInstance : public QDialog {
    Q_OBJECT
public:
    TFicheSelectionInstance(QWidget* owner, const QString& Ini);

    QComboBox* ListeInstance;
    QPushButton* BoutonValider;
    QPushButton* BoutonAnnuler;
};

// Shows the chooser over these lines; the chosen line, or nothing when cancelled.
std::optional<int> chooseInstance(QWidget* owner, const QString& iniPath);

} // namespace quendal
