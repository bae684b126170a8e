#pragma once

// The choice of a file to open or to save, or of a folder, as the program's
// file dialogs make it. The windows install the dialog (shell/QtFileChooser.h); services
// ask through fileChooser(), and tests install a scripted chooser.

#include <QList>
#include <QString>

#include <deque>
#include <optional>

namespace quendal {

struct FileDialogSettings {
    QString title;
    QString filter;          // as Qt writes it: "Fichiers SQL (*.sql)"
    QString defaultSuffix;   // added to a name typed without extension
    QString initialFolder;
    bool save = false;       // a save dialog (else an open dialog)
    // A folder dialog: an existing folder is chosen (filter, suffix and save
    // are not used).
    bool folder = false;
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The file (or folder) chosen, or nothing when the dialog was cancelled.
    virtual std::optional<QString> choose(const FileDialogSettings& settings) = 0;
};

// The process-wide chooser. Until one is installed, every choice is cancelled.
FileChooser& fileChooser();
// Installs `chooser` (not owned) and returns the one it replaces; nullptr
// restores the default.
FileChooser* installFileChooser(FileChooser* chooser);

class FileChooserScope {
public:
    explicit FileChooserScope(FileChooser& chooser) : m_previous(installFileChooser(&chooser)) {}
    ~FileChooserScope() { installFileChooser(m_previous); }
    FileChooserScope(const FileChooserScope&) = delete;
    FileChooserScope& operator=(const FileChooserScope&) = delete;

private:
    FileChooser* m_previous;
};

// The dialogs of the dump and of the first fill.
FileDialogSettings dumpImportDialog();   // "Sélection du fichier à importer", SQL files
FileDialogSettings dumpExportDialog();   // "Sélection du fichier à exporter", SQL files, save
FileDialogSettings accessImportDialog(); // "Sélection du fichier à importer", .mdb files
// A folder dialog with its title, no folder preselected.
FileDialogSettings folderDialog(const QString& title);

} // namespace quendal
