#pragma once

// What the order form shows and the user changes, without the window: the
// plant's physical points that carry parameters analysed in a laboratory
// (one tab each, at most 50, by location code then label), their laboratory
// parameters (one row each, at most 150, by code), each with its item, its
// tick (the last order's at opening) and, for BOD5 and COD, the choice of
// raw or filtered water.

#include "exchange/edilabo/core/OrderItems.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace quendal::db {
class Connection;
}

namespace quendal::edilabo {

inline constexpr int MAX_PAGE = 50;
inline constexpr int MAX_PARAM = 150;

struct OrderParameter {
    QString code;          // CODE_PARAM
    QString caption;       // "1313 - DBO5 (mg/l)"
    OrderItem item;
    bool ticked = false;
    bool lastOrder = false; // in the last order of the point (ETAT "O" at opening)
    bool filtered = false;  // "Eau filtrée" chosen (BOD5 and COD only)
};

struct OrderPoint {
    int CODE_PTM = 0;
    QString PMO_LIBELLE;
    QList<OrderParameter> parameters;
};

// One point of an order: its ticked items in the tab's order (none: the
// point is not ordered).
struct OrderTab {
    int CODE_PTM = 0;
    QStringList items;
};

class OrderSelection {
public:
    // Reads the plant's name, its points and their parameters.
    static OrderSelection load(db::Connection& connection, const QString& plant);

    QString plant;
    QString plantName; // empty when the plant is missing
    QList<OrderPoint> points;

    void setTicked(int page, int row, bool ticked);
    // The raw or filtered water of a row (only BOD5 and COD may choose):
    // the item's fraction follows (fractionFor).
    void setFiltered(int page, int row, bool filtered);
    // The buttons of the form, on one tab: every row ticked, none, or
    // exactly the rows of the last order; then raw water on every row.
    void tickAll(int page);
    void tickNone(int page);
    void sameAsLast(int page);

    QStringList tickedItems(int page) const;
    // Every tab with its ticked items, in the window's order.
    QList<OrderTab> tabs() const;

private:
    void rawWater(int page);
};

} // namespace quendal::edilabo
