/*
 * Converts order parameters to and from their texts (one item, and one point's group of items) and
 * picks a group's label, a unit column and an item's fraction.
 */
#include "exchange/edilabo/core/OrderItems.h"

namespace quendal::edilabo {

QString itemText(const OrderItem& item)
{
    return QLatin1Char('P') + item.parametre + QLatin1Char('U') + item.unite + QLatin1Char('F') + item.fraction;
}

// Example: "P1313U162F23" loses its "P", and its "U" and "F" become commas, giving "1313,162,23",
// which is cut into parameter 1313, unit 162 and fraction 23.
OrderItem parseItem(const QString& text)
{
    QString s = text;
    if (const qsizetype p = s.indexOf(QLatin1Char('P')); p >= 0)
        s.remove(p, 1);
    if (const qsizetype u = s.indexOf(QLatin1Char('U')); u >= 0)
        s[u] = QLatin1Char(',');
    if (const qsizetype f = s.indexOf(QLatin1Char('F')); f >= 0)
        s[f] = QLatin1Char(',');
    const QStringList parts = s.split(QLatin1Char(','));
    OrderItem item;
    item.parametre = parts.value(0);
    item.unite = parts.value(1);
    item.fraction = parts.value(2);
    return item;
}

QString groupText(const QStringList& items)
{
    return items.join(QLatin1Char(','));
}

QStringList groupItems(const QString& text)
{
    // An empty text gives no items, not the one empty item that splitting would give.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
}

QString groupLabel(const QString& senderCode, int code)
{
    // Padding only widens: code 7 gives "0007", while code 12345 keeps its five digits.
    return QStringLiteral("VANTOREL") + senderCode + QLatin1Char('G')
        + QString::number(code).rightJustified(4, QLatin1Char('0'));
}

QString unitColumnOfFile(const QString& FILE)
{
    if (FILE == QLatin1String("E") || FILE == QLatin1String("R"))
        return QStringLiteral("CODE_UNITE_T");
    if (FILE == QLatin1String("B"))
        return QStringLiteral("CODE_UNITE_TB");
    return QStringLiteral("CODE_UNITE_TM");
}

QString fractionFor(const QString& fraction, bool filtered)
{
    // Example: "23" with filtered water gives "3", "3" with raw water gives "23", and "2" stays
    // "2".
    if (fraction != QLatin1String("3") && fraction != QLatin1String("23"))
        return fraction;
    return filtered ? QStringLiteral("3") : QStringLiteral("23");
}

bool fractionChoice(const QString& parametre)
{
    return parametre == QLatin1String("1313") || parametre == QLatin1String("1314");
}

} // namespace quendal::edilabo
