#include "shell/ui/QtFileChooser.h"

#include <QFileDialog>

namespace quendal {

std::optional<QString> QtFileChooser::choose(const FileDialogSettings& settings)
{
    if (settings.folder) {
        QFileDialog dialog(m_parent, settings.title, settings.initialFolder);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }
    QFileDialog dialog(m_parent, settings.title, settings.initialFolder, settings.filter);
    dialog.setAcceptMode(settings.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A typed name is taken as it stands: the callers say when it does not exist.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(settings.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace quendal
