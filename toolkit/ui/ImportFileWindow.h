#pragma once

// The frame of the windows that import a file: the name of the file (or
// folder) to import, read-only and chosen with "...", the buttons
// "Commencer" and "Quitter", and a progress bar with its text, hidden at
// rest. While an import runs its buttons stay disabled and the window open;
// the window lets itself repaint now and then, so that the progress shows.
// Each window lays the pieces out, chooses the name and imports.

#include <QDialog>
#include <QElapsedTimer>

#include <functional>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace quendal {

class TEnhancedEdit;

class TImportFileWindow : public QDialog {
    Q_OBJECT
public:
    QLabel* LabelNom;
    TEnhancedEdit* Nom;
    QPushButton* BoutonRecherche;
    QPushButton* BoutonCommencer;
    QPushButton* BoutonQuitter;
    QProgressBar* BarreProgression;
    QLabel* LabelProgression;

protected:
    // `nameLabel` above the name.
    TImportFileWindow(QWidget* owner, const QString& title, const QString& nameLabel);

    // The name with "..." after it; "Commencer" and "Quitter" centred.
    QHBoxLayout* nameRow();
    QHBoxLayout* buttonRow();

    // True when a name is there; else beeps, says so and gives "..." the
    // focus.
    bool nameChosen();
    // Runs `work` as the window's import: the buttons disabled and the
    // window kept open until it ends, then (whatever happened) the window
    // at rest again (setWorking(false)) with its buttons enabled.
    void runImport(const std::function<void()>& work);
    bool running() const { return m_running; }

    // The bar at `position` of `maximum`.
    void showBar(int position, int maximum);
    // The working layout of an import (true), or the window at rest.
    virtual void setWorking(bool working) = 0;
    void setButtonsEnabled(bool enabled);
    // Lets the window repaint, at most every 100 ms unless forced.
    void repaintNow(bool force = false);

    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool m_running = false;
    QElapsedTimer m_repaint;
};

} // namespace quendal
