/*
 * Decides the edition from the running executable's file name: a name containing VANTOREL5, in any
 * case, selects Vantorel, and any other name selects Quendal.
 */
#include "shell/schema/Edition.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace quendal::schema {

bool isVantorelFileName(const QString& path)
{
    return QFileInfo(path).fileName().toUpper().contains(QStringLiteral("VANTOREL5"));
}

bool IsVantorelEdition()
{
    return isVantorelFileName(QCoreApplication::applicationFilePath());
}

QString editionCaption(bool vantorelEdition)
{
    return vantorelEdition ? QStringLiteral("Vantorel 5") : QStringLiteral("Quendal 5");
}

} // namespace quendal::schema
