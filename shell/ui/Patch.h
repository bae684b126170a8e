#pragma once

// The version chain window: runs the patches the database still lacks, shows
// the current patch, its progress and the log, and cannot be closed until the
// run has ended. A view over schema::VersionChain.

#include "shell/schema/VersionChain.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace quendal {

class TFichePatch : public QDialog, private schema::PatchLog {
    Q_OBJECT
public:
    // `vantorelEdition` chooses the caption (schema::IsVantorelEdition()).
    TFichePatch(schema::VersionChain& chain, bool vantorelEdition, QWidget* parent = nullptr);

    // The outcome, read after the window closes: true when the database is at
    // the current version.
    bool GetState() const { return _State; }
    bool isRunning() const { return m_running; }
    // The chain has run: the window may be closed.
    bool isFinished() const { return m_finished; }

    QLabel* LabelInformation = nullptr;
    QProgressBar* BarreProgression = nullptr;
    QGroupBox* GroupeDetail = nullptr;
    QPlainTextEdit* Details = nullptr;
    QPushButton* BoutonFermer = nullptr;
    QPushButton* BoutonCopier = nullptr;
    QTimer* TimerPatch = nullptr;

public slots:
    // Refused until the chain has run (Escape, Fermer).
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void TimerPatchTimer();
    void BoutonCopierClick();

private:
    // PatchLog
    void information(const QString& text) override;
    void detail(const QString& line) override;
    void progress(int position, int maximum) override;
    void processEvents() override;

    schema::VersionChain& m_chain;
    bool m_vantorel;
    bool _State = false;
    bool m_running = false;
    bool m_finished = false;
    bool m_centred = false;
};

} // namespace quendal
