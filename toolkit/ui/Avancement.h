#pragma once

// The progress window of the spreadsheet export, "Veuillez patientez...": a
// single progress bar. Escape, confirmed by "Arrêter l'opération ?", asks
// the export to stop; any other key withdraws the request.

#include <QDialog>

class QProgressBar;

namespace quendal {

class TFicheAvancement : public QDialog {
    Q_OBJECT
public:
    explicit TFicheAvancement(QWidget* parent = nullptr);

    QProgressBar* BarreProgression;

    // The stop request, tested by the export after each row.
    bool StopRequested() const { return m_stop; }
    void ClearStop() { m_stop = false; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override; // no closing by the user
    void reject() override {}                     // nor by Escape

private:
    bool m_stop = false;
};

} // namespace quendal
