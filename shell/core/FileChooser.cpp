/*
 * Keeps the process-wide FileChooser as a raw, unowned pointer, falling back to a chooser that
 * cancels every choice, and builds the dialog settings for SQL dumps, Access .mdb files and
 * folders. installFileChooser returns the pointer it replaces so that FileChooserScope can put it
 * back, which lets scopes nest.
 */
#include "shell/core/FileChooser.h"

#include <QDir>

namespace quendal {

namespace {

class CancellingChooser final : public FileChooser {
public:
    std::optional<QString> choose(const FileDialogSettings&) override { return std::nullopt; }
};

CancellingChooser g_cancelling;
FileChooser* g_chooser = nullptr;

// The dump import and export dialogs share these settings and differ only in title and in the save
// flag.
FileDialogSettings sqlDialog(const QString& title, bool save)
{
    FileDialogSettings s;
    s.title = title;
    s.filter = QStringLiteral("Fichiers SQL (*.sql)");
    s.defaultSuffix = QStringLiteral("sql");
    // The root of the file system, as the root of the system drive elsewhere.
    s.initialFolder = QDir::rootPath();
    s.save = save;
    return s;
}

} // namespace

FileChooser& fileChooser()
{
    // Until something is installed, or after nullptr is installed, every choose() returns nothing.
    return g_chooser ? *g_chooser : g_cancelling;
}

FileChooser* installFileChooser(FileChooser* chooser)
{
    FileChooser* previous = g_chooser;
    g_chooser = chooser;
    return previous;
}

FileDialogSettings dumpImportDialog()
{
    return sqlDialog(QStringLiteral("Sélection du fichier à importer"), false);
}

FileDialogSettings dumpExportDialog()
{
    return sqlDialog(QStringLiteral("Sélection du fichier à exporter"), true);
}

// save stays false, so this is an open dialog.
FileDialogSettings accessImportDialog()
{
    FileDialogSettings s;
    s.title = QStringLiteral("Sélection du fichier à importer");
    s.filter = QStringLiteral("Fichiers d'import/export (*.mdb)");
    s.defaultSuffix = QStringLiteral("mdb");
    s.initialFolder = QDir::rootPath();
    return s;
}

FileDialogSettings folderDialog(const QString& title)
{
    // initialFolder stays empty, so no folder is preselected.
    FileDialogSettings s;
    s.title = title;
    s.folder = true;
    return s;
}

} // namespace quendal
