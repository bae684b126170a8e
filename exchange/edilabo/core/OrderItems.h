#pragma once

// The parameters of a laboratory order as the order form and the order file
// hold them: one item per ordered parameter ("P", the parameter code, "U",
// the unit code, "F", the analysed fraction's code, nothing between them),
// one group per point (its items in the point's order, joined by ","), and
// the group's label in the file.

#include <QString>
#include <QStringList>

namespace quendal::edilabo {

struct OrderItem {
    QString parametre;
    QString unite;
    QString fraction;
};

// "P1313U162F23".
QString itemText(const OrderItem& item);
// An item text split back: its first "P" removed, its first "U" and first
// "F" turned into separators, the rest cut there into parameter, unit and
// fraction (missing parts empty).
OrderItem parseItem(const QString& text);

// The group of a point: its items joined by ",", and split back.
QString groupText(const QStringList& items);
QStringList groupItems(const QString& text);

// The label of a group in the order file: "VANTOREL", the sender's code, "G"
// and the group code on four digits at least ("VANTOREL…G0007").
QString groupLabel(const QString& senderCode, int code);

// The unit column of L_J_PARAM_UNITE that fits a location's unit set
// (L_TYPE_LOCPT.FILE): "E" and "R" the water column, "B" the sludge
// column, any other the column of the other media.
QString unitColumnOfFile(const QString& FILE);

// The fraction an item takes when the user chooses raw water ("Eau brute")
// or filtered water ("Eau filtrée"): only the raw and filtered fractions,
// "23" and "3", change; any other fraction stays.
QString fractionFor(const QString& fraction, bool filtered);

// The parameters whose fraction the user may choose (BOD5 and COD).
bool fractionChoice(const QString& parametre);

} // namespace quendal::edilabo
