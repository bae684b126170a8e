#include "exchange/parametrisation/core/ImportMessages.h"

#include "platform/ui/Prompts.h"
#include "toolkit/core/TextFile.h"

#include <QDir>

namespace quendal::parametrisation {

FolderLog::FolderLog(const QString& folder) : m_path(QDir(folder).filePath(QStringLiteral("Import.log"))) {}

void FolderLog::fail(const QString& reason) const
{
    throw FileError(QStringLiteral("Le journal d'importation « %1 » ne peut pas être écrit (%2).")
                        .arg(QDir::toNativeSeparators(m_path), reason));
}

void FolderLog::write(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + "\r\n";
    if (!m_file.isHeld()) {
        // Taken again after a release, it is the file this run took first.
        const system::HeldFile::Claim got = m_claimed ? m_file.claim(m_path) : m_file.claimOrApart(m_path);
        if (got != system::HeldFile::Claim::Held)
            fail(got == system::HeldFile::Claim::Failed ? m_file.errorString()
                                                        : QStringLiteral("une autre importation l'écrit"));
        m_path = m_file.path();
        m_claimed = true;
        if (m_lines == 0) {
            if (!m_file.startBlock(bytes))
                fail(m_file.errorString());
            ++m_lines;
            return;
        }
    }
    if (!m_file.append(bytes))
        fail(m_file.errorString());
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
