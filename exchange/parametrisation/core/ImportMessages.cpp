#include "exchange/parametrisation/core/ImportMessages.h"

#include "platform/ui/Prompts.h"
#include "toolkit/core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quendal::parametrisation {

void WriteLog(const QString& aFilename, const QString& aMsg)
{
    const QString path = QFileInfo(aFilename).absoluteDir().filePath(QStringLiteral("Import.log"));
    QFile log(path);
    const QByteArray line = aMsg.toUtf8() + "\r\n";
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append) || log.write(line) != line.size() || !log.flush())
        throw FileError(QStringLiteral("Le journal d'importation « %1 » ne peut pas être écrit (%2).")
                            .arg(QDir::toNativeSeparators(path), log.errorString()));
}

void ImportMessages::report(const QString& message)
{
    if (m_multiStep)
        WriteLog(m_fileName, message);
    else if (m_holding)
        m_waiting.append(message);
    else
        show(message);
}

void ImportMessages::release()
{
    m_holding = false;
    const QStringList waiting = std::exchange(m_waiting, {});
    for (const QString& message : waiting)
        show(message);
}

void ImportMessages::show(const QString& message)
{
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, message);
}

} // namespace quendal::parametrisation
