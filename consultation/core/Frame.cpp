/*
 * Holds the consultation window's logic apart from its widgets: tab captions and function keys,
 * the refresh flag each tab clears, the period list's labels and the dates each entry stands for,
 * the opening preselection and a few captions. The period helpers all count back from the today
 * they are given, so the labels of periodLabels and the ranges of periodDates and preselection
 * agree entry for entry. RefreshFlags keeps one stale mark per flag; the window clears a tab's
 * flag when it rebuilds it and then calls afterWindowRefresh to mark the rest.
 */
#include "consultation/core/Frame.h"

#include "platform/db/Value.h"
#include "toolkit/core/FrenchFormat.h"

#include <QFileInfo>

namespace quendal::consultation {

namespace {

// A doubled ampersand shows as a single "&" in a Qt caption instead of marking a shortcut; the
// order follows the Tab values.
const char* const kCaptions[TabCount] = {
    "Mesures brutes (F1)",        "Boues && s. prod. (F2)", "Com. && Evts - Step (F3)",
    "Com. && Evts - Réseau (F4)", "Conc., rend. && flux (F5)", "Graphes (F6)",
    "Editions (F7)",              "Dév. A2 && A5 (F8)",        "Syst. Coll. (F9)",
    "RSDE (F10)",
};

QString dayText(const QDate& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// The first day of the month `back` months before today's.
QDate monthStart(const QDate& today, int back)
{
    // addMonths clamps the day when the target month is shorter (31 March back one month lands on
    // the last day of February); only the year and month are kept.
    const QDate d = today.addMonths(-back);
    return QDate(d.year(), d.month(), 1);
}

// "Mars 2025": the long French month name, its first letter alone in
// capitals.
QString monthLabel(const QDate& first)
{
    // The locale's name is lowered first so only its first letter ends up in capitals: "mars"
    // gives "Mars"; an empty name is left as is before the year.
    const QString name = frenchLocale().monthName(first.month(), QLocale::LongFormat).toLower();
    const QString label = name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1);
    return label + QLatin1Char(' ') + QString::number(first.year());
}

// The year of the entries "Année %d": the years of today minus 12, 24 ...
// 60 months.
int entryYear(const QDate& today, int entry)
{
    // Entry 3 goes back 12 months and entry 7 back 60, so on any day of 2025 the five entries read
    // 2024 down to 2020.
    return today.addMonths(-12 * (entry - kPeriodPremiereAnnee + 1)).year();
}

} // namespace

QString tabCaption(int tab)
{
    // Any index outside the ten tabs gives an empty caption.
    return tab >= 0 && tab < TabCount ? QString::fromUtf8(kCaptions[tab]) : QString();
}

int tabForKey(int key)
{
    // Qt's F1 to F10 key values are consecutive, so F1 gives 0 and F10 gives 9.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F10)
        return key - Qt::Key_F1;
    return -1;
}

std::optional<Flag> flagOfTab(int tab, int rsdeView)
{
    // The reports tab has no refresh routine and falls to the default with no flag; a
    // micropollutant view other than 1 or 2 reads as view 3.
    switch (tab) {
    case TabMesures: return RefreshOnglet0;
    case TabBoues: return RefreshOnglet1;
    case TabCommentaires: return RefreshOnglet2;
    case TabCommentairesRes: return RefreshOnglet3;
    case TabResultats: return RefreshOnglet4;
    case TabGraphes: return RefreshOnglet5;
    case TabDeversementA2: return RefreshOnglet7;
    case TabDeversementA1: return RefreshOnglet8;
    case TabRSDE:
        if (rsdeView == 1)
            return RefreshOnglet9_1;
        if (rsdeView == 2)
            return RefreshOnglet9_2;
        return RefreshOnglet9_3;
    default: return std::nullopt;
    }
}

void RefreshFlags::setAllExcept(Flag flag)
{
    // All flags are set first, then the one flag is cleared; the reverse order would leave every
    // flag set.
    setAll();
    clear(flag);
}

void RefreshFlags::afterWindowRefresh(std::optional<Flag> rebuilt)
{
    if (rebuilt)
        setAllExcept(*rebuilt);
    else
        setAll();
}

QStringList periodLabels(const QDate& today, const QDate& min, const QDate& max)
{
    QStringList labels;
    labels << QStringLiteral("Toutes (%1 - %2)").arg(dayText(min), dayText(max))
           << QStringLiteral("Douze derniers mois") << QStringLiteral("Année en cours");
    // Three fixed entries, five years, twelve months and "Personnalisée" make the 21 labels, each
    // at the index its constant names.
    for (int entry = kPeriodPremiereAnnee; entry < kPeriodPremierMois; ++entry)
        labels << QStringLiteral("Année %1").arg(entryYear(today, entry));
    for (int back = 0; back < 12; ++back)
        labels << monthLabel(monthStart(today, back));
    labels << QStringLiteral("Personnalisée");
    return labels;
}

std::optional<std::pair<QDate, QDate>> periodDates(int index, const QDate& today, const QDate& min, const QDate& max)
{
    if (index == kPeriodToutes)
        return std::pair{min, max};
    // From the same day a year before up to today, both included.
    if (index == kPeriodDouzeMois)
        return std::pair{today.addMonths(-12), today};
    if (index == kPeriodAnneeEnCours)
        return std::pair{QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    if (index >= kPeriodPremiereAnnee && index < kPeriodPremierMois) {
        const int year = entryYear(today, index);
        return std::pair{QDate(year, 1, 1), QDate(year, 12, 31)};
    }
    // Index 8 is the current month and 19 the month eleven before; the last day is the next
    // month's first minus one, so February of a leap year ends on the 29th.
    if (index >= kPeriodPremierMois && index < kPeriodPersonnalisee) {
        const QDate first = monthStart(today, index - kPeriodPremierMois);
        return std::pair{first, first.addMonths(1).addDays(-1)};
    }
    return std::nullopt;
}

Preselection preselection(const QString& annee, const QDate& today)
{
    bool ok = false;
    // "Toutes", an empty text or any other non-number fails the conversion and skips the search.
    const int year = annee.trimmed().toInt(&ok);
    if (ok) {
        for (int entry = kPeriodPremiereAnnee; entry < kPeriodPremierMois; ++entry) {
            if (entryYear(today, entry) == year)
                return {entry, QDate(year, 1, 1), QDate(year, 12, 31)};
        }
    }
    // A year outside the five entries, or no year at all, opens on the current year.
    return {kPeriodAnneeEnCours, QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
}

Period orderedPeriod(const QDate& a, const QDate& b)
{
    // The pickers may be in either order; the earlier day always becomes the start.
    const QDate first = std::min(a, b);
    const QDate last = std::max(a, b);
    return {db::naiveDateTime(first), db::naiveDateTime(last)};
}

bool isMainEditionFileName(const QString& path)
{
    // Only the file name counts, its folder ignored, and the uppercase comparison ignores the
    // name's letter case.
    return QFileInfo(path).fileName().toUpper().startsWith(QLatin1String("VANTOREL5"));
}

QString windowCaption(const QString& step, const QString& name)
{
    return QStringLiteral("Station d'épuration : ") + step + QLatin1Char(' ') + name;
}

QString measureCountCaption(int rows)
{
    // No measurement and one measurement get their own wording; every other count uses the plural
    // form.
    if (rows == 0)
        return QStringLiteral(" Liste des mesures (Aucune mesure) ");
    if (rows == 1)
        return QStringLiteral(" Liste des mesures (1 mesure) ");
    return QStringLiteral(" Liste des mesures (%1 mesures) ").arg(rows);
}

} // namespace quendal::consultation
