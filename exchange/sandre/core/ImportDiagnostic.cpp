/*
 * Writes the year's coherence findings as one titled section of the calculation log, with a period
 * running from 1 January to 31 December of Annee. Each finding is added as a line, followed by a
 * blank line, before the section is closed and the list emptied.
 */
#include "exchange/sandre/core/ImportDiagnostic.h"

#include "engine/results/CalcLog.h"

#include <QDate>
#include <QDateTime>

namespace quendal::sandre {

void Diagnostic(int Annee, QStringList& aMemo)
{
    if (aMemo.isEmpty())
        return;
    results::SectionShape shape;
    shape.titled = true;
    shape.openingRule = 26;
    shape.title = QStringLiteral("* QUENDAL - DIAGNOSTICS *");
    shape.closingRule = 60;
    shape.startWords = QStringLiteral("Début des calculs");
    shape.endWords = QStringLiteral("FIN DES CALCULS");
    results::CalcLogSection section(shape, results::periodLine(QDateTime(QDate(Annee, 1, 1), QTime(0, 0)),
                                                               QDateTime(QDate(Annee, 12, 31), QTime(0, 0))));
    for (const QString& line : aMemo)
        section.add(line);
    section.add(QString());
    section.close();
    // Being last, the clearing is skipped if writing throws, so the findings stay in aMemo.
    aMemo.clear();
}

} // namespace quendal::sandre
