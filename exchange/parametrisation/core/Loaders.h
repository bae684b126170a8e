#pragma once

// The loaders of the table elements of a parametrisation file. Each takes
// every DATA row of its element, in the order of the file; a row the
// database refuses is reported and the others are written; a value that is
// not of its column's form, or a failed query, raises LoadError or DbError,
// which ends the load of the file.

#include "exchange/parametrisation/core/Organisations.h"
#include "platform/db/Connection.h"
#include "platform/xml/Document.h"

#include <QString>

#include <functional>

namespace quendal::parametrisation {

// What the loaders of one file share.
struct LoadContext {
    LoadContext(db::Connection& c, std::function<void(const QString&)> r)
        : connection(c), organisations(c), report(std::move(r))
    {
    }
    db::Connection& connection;
    Organisations organisations;
    std::function<void(const QString&)> report;
};

// Whether a child of the root is a table element that a loader takes.
bool isTableElement(const xml::Element& element);

// Loads the rows of a table element; nothing for any other element.
void loadTableElement(LoadContext& context, const xml::Element& table);

// The loaders, one per kind of table.
void loadPlainTable(LoadContext& context, const TableSpec& spec, const xml::Element& table);
void DoT_STEP(LoadContext& context, const xml::Element& table);
void DoT_PT_MESURE(LoadContext& context, const xml::Element& table);
void DoJ_PMO_PARAM(LoadContext& context, const xml::Element& table);

// Deletes the descriptive rows of the plant (yearly history, obligations and
// their special periods, extra report parameters, declared substances,
// discharge, the plant row), each table in a savepoint: a deletion that
// fails is reported, and the others go on. Points, their parameters and the
// measurements stay.
void SupprimeParam(db::Connection& connection, const QString& plant, const std::function<void(const QString&)>& report);

} // namespace quendal::parametrisation
