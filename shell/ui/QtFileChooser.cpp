#include "shell/ui/QtFileChooser.h"

#include <QApplication>
#include <QFileDialog>

namespace quendal {

std::optional<QString> QtFileChooser::choose(const FileDialogSettings& settings)
{
    // Without a window of its own, the dialog belongs to the active one: a
    // dialog of no window, closed while the main window is hidden (under
    // the tools window), would count as the last window and end the program.
    QWidget* parent = m_parent ? m_parent : QApplication::activeWindow();
    if (settings.folder) {
        QFileDialog dialog(parent, settings.title, settings.initialFolder);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }
    QFileDialog dialog(parent, settings.title, settings.initialFolder, settings.filter);
    dialog.setAcceptMode(settings.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A typed name is taken as it stands: the callers say when it does not exist.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(settings.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace quendal
