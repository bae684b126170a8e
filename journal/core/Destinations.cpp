/*
 * Looks up destination kinds by code, turns typed receiving codes into the codes written, and
 * computes the shares shown beside the entry lines.
 */
#include "journal/core/Destinations.h"

#include "toolkit/core/DefaultCommonLibrary.h"

namespace quendal::journal {

int indexOfKind(std::span<const DestinationKind> kinds, const QString& code)
{
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (code == QLatin1String(kinds[i].code))
            return int(i);
    return -1;
}

ReceivingCode normaliseReceivingCode(const QString& kind, const QString& text, bool verbatim)
{
    // Checked before verbatim, so kind U gives the zeros even from a filled field.
    if (kind == QLatin1String("U"))
        return {QString::fromLatin1(kNoReceivingWorks), false};
    if (verbatim)
        return {text, true};
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {QString::fromLatin1(kNoReceivingWorks), false};
    return {trimmed, true};
}

void computeDatedShares(DatedLines& lines)
{
    double masses = 0;
    double volumes = 0;
    for (DatedLine& l : lines) {
        // Volume 10, concentration 20, mass 5 and dryness 20 give 10 × 20 / 1000 + 5 × 20 / 100 =
        // 1.2.
        l.matiereSeche = Arrondi(l.volume * l.concentration / 1000 + l.masse * l.siccite / 100, 2);
        masses += l.masse;
        volumes += l.volume;
    }
    // Masses 5 and volumes 10 give D = 20: solid share 25, liquid share 75.
    const double d = masses + 1.5 * volumes;
    if (d != 0) {
        for (DatedLine& l : lines) {
            l.proportionSolide = Arrondi(l.masse * 100 / d, 2);
            l.proportionLiquide = Arrondi(l.volume * 150 / d, 2);
        }
    }
    // The dry matters as they are shown, each rounded already.
    double dryMatter = 0;
    // Summing the rounded values makes the shares match the figures on screen.
    for (const DatedLine& l : lines)
        dryMatter += l.matiereSeche;
    if (dryMatter != 0) {
        for (DatedLine& l : lines)
            l.proportionMatiereSeche = Arrondi(l.matiereSeche * 100 / dryMatter, 2);
    }
}

std::optional<std::vector<double>> sharesOf(const std::vector<double>& values)
{
    double total = 0;
    for (double v : values)
        total += v;
    // A total of zero returns before any division.
    if (total == 0)
        return std::nullopt;
    std::vector<double> shares;
    shares.reserve(values.size());
    for (double v : values)
        shares.push_back(Arrondi(v * 100 / total, 2));
    return shares;
}

} // namespace quendal::journal
