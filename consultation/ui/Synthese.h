#pragma once

// The yearly follow-up grids, opened from the main window's "Suivi
// mesures": "Suivi des mesures - Station" lists the plants,
// "Suivi des mesures - Système de collecte" the collection systems. For the
// year chosen each row shows the months with measurements ("X") and the two
// flags the user switches by a double-click, "Rapport annuel" and
// "Transmission complète"; they are stored when the year changes and when
// the window closes, all rows in one transaction. "Impression" writes the
// table shown into a spreadsheet of the reports folder.

#include "consultation/core/FollowUp.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace quendal {

namespace db {
class MemoryDataset;
}
class TEnhancedDBGrid;

class TFicheSyntheseBase : public QDialog {
    Q_OBJECT
public:
    TFicheSyntheseBase(QWidget* aOwner, consultation::FollowUpKind kind, std::optional<QDate> today = std::nullopt);

    consultation::FollowUpKind kind() const { return m_kind; }
    int Year() const { return m_year; }
    const std::vector<consultation::FollowUpRow>& rows() const { return m_rows; }

    // Reads the year's rows into the grid.
    void LoadFromDatabase();
    // Stores the flags of the year shown; false (the error shown, the flags
    // kept in the grid) when it failed.
    bool SaveToDatabase();
    // A double-click: a flag of the current row switches.
    void LaGrilleDblClick();
    void AnneeChange();
    // "Impression": the rows shown written into the follow-up table of the
    // reports folder.
    void BoutonImpressionClick();

    QLabel* LabelAnnee;
    QComboBox* Annee;
    QPushButton* BoutonImpression;
    TEnhancedDBGrid* LaGrille;
    db::MemoryDataset* Donnees;

protected:
    // Every way of closing stores the flags; a failed save keeps the window
    // open with its flags.
    void done(int result) override;

private:
    void showRow(const consultation::FollowUpRow& row, int index);

    consultation::FollowUpKind m_kind;
    std::optional<QDate> m_today;
    int m_year = 0;
    std::vector<consultation::FollowUpRow> m_rows;
    bool m_closing = false;
};

// The plants.
class TFicheSynthese : public TFicheSyntheseBase {
    Q_OBJECT
public:
    explicit TFicheSynthese(QWidget* aOwner, std::optional<QDate> today = std::nullopt)
        : TFicheSyntheseBase(aOwner, consultation::FollowUpKind::Plants, today)
    {
    }
};

// The collection systems.
class TFicheSyntheseRes : public TFicheSyntheseBase {
    Q_OBJECT
public:
    explicit TFicheSyntheseRes(QWidget* aOwner, std::optional<QDate> today = std::nullopt)
        : TFicheSyntheseBase(aOwner, consultation::FollowUpKind::Networks, today)
    {
    }
};

} // namespace quendal
