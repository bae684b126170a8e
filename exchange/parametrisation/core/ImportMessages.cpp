/*
 * Delivers import messages either as lines of a folder's log, where the first line takes the log,
 * or as boxes gathered for showBoxes to display later.
 */
#include "exchange/parametrisation/core/ImportMessages.h"

#include "platform/ui/Prompts.h"

#include <QDir>

namespace quendal::parametrisation {

FolderLog::FolderLog(const QString& folder)
    : m_log(QDir(folder).filePath(QStringLiteral("Import.log")),
            QStringLiteral("Le journal d'importation « %1 » ne peut pas être écrit (%2)."))
{
}

void FolderLog::write(const QString& line)
{
    // Only the first line goes through begin, which takes the log; m_lines also feeds lines().
    if (m_lines == 0)
        m_log.begin({line});
    else
        m_log.write(line);
    ++m_lines;
}

void showBoxes(const QStringList& boxes)
{
    for (const QString& box : boxes) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning, box);
    }
}

void ImportMessages::report(const QString& message)
{
    if (m_log)
        m_log->write(message);
    else
        m_boxes->append(message);
}

} // namespace quendal::parametrisation
