#pragma once

// The windows and computations that the main window opens but that other
// parts of the program provide (the plant card, the exchanges, the follow-up
// grids, the tools...). Each part registers its own at start-up; a command
// whose window is not registered is disabled.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace quendal {

struct WindowRegistry {
    // The plant card on a tab, modal.
    std::function<void(QWidget* owner, const QString& plant, int page)> plantCard;
    // SANDRE export (with a plant to preselect), SANDRE import, laboratory
    // order wizard and laboratory results import, each modal.
    std::function<void(QWidget* owner, const QString& plant)> sandreExport;
    std::function<void(QWidget* owner)> sandreImport;
    std::function<void(QWidget* owner)> edilaboOrder;
    std::function<void(QWidget* owner)> edilaboImport;
    // The journal of SANDRE imports, modal.
    std::function<void(QWidget* owner)> importJournal;
    // The tools window, modal.
    std::function<void(QWidget* owner)> tools;
    // The yearly follow-up grids of plants and of collection systems, modal.
    std::function<void(QWidget* owner)> followUpPlants;
    std::function<void(QWidget* owner)> followUpNetworks;
    // The parametrisation import of one file, run under the main window's
    // exclusive use of the database: it asks only the questions that decide
    // its work, and adds the boxes that tell how it went to `boxes`, in
    // order (each a warning shown after a beep), for the window to show
    // once that use has ended; they are added also when the import raises.
    // True when the plant list should be reopened.
    std::function<bool(QWidget* owner, const QString& file, QStringList& boxes)> readParametrage;
    // The parametrisation import of each file of a folder, run under that
    // use too, unattended, its messages written in the folder's log: the
    // log written when it told anything there, an empty text otherwise.
    std::function<QString(QWidget* owner, const QString& folder)> readParametrageFolder;
    // The period dialog: a first and a last day, or nothing when cancelled.
    std::function<std::optional<std::pair<QDate, QDate>>(QWidget* owner)> choosePeriod;
    // The general computation over one plant (empty: every plant) and a
    // period, not verbose, collection systems included.
    std::function<void(const QString& plant, const QDateTime& from, const QDateTime& to)> calculGlobal;
    // The computed values of every plant's regulatory points, all
    // finalities, over the whole span of the measurements, silent (the
    // tools window's purge runs it before the general computation).
    std::function<void()> regulatoryPlants;
    // The computed values of every collection system's regulatory points,
    // all finalities, over the whole span of the measurements, silent,
    // without rebuilding the collection systems' days (the tools window's
    // purge runs it after the plants'; it is offered
    // only once both are registered).
    std::function<void()> regulatoryNetworks;
};

WindowRegistry& windows();

} // namespace quendal
