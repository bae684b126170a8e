#pragma once

// Fixture of the event and comment journals' database tests: the journal
// area's fixture (plant P1 "Louis Fargue" with its collection system S1
// "Réseau Fargue", plant P2 without one) with plant P3 "Pont Neuf" on the
// same collection system, three event types, and the points of S1 (and one
// of a collection system S9 that no plant carries). The recomputation on
// closing is recorded, not run.

#include "journal/core/EventJournal.h"
#include "journal/tests/JournalDbTest.h"

namespace quendal::journaltest {

class EventDbTest : public JournalDbTest {
protected:
    void SetUp() override;

    // Records each call: "P1,P3 2021-03-01 2021-03-09 network".
    journal::EventComputations recordingEvents();
    QStringList recomputed;

    // CODE_PTM of the fixture's points by PMO_CODE.
    static int point(const QString& pmoCode);
    // The events of T_EVENEMENT, ordered:
    // "work|kind|loc|YYYY-MM-DD|type|comment|finality|declass".
    static QStringList events();
    // The events of T_EVT_PTM, ordered: "PMO_CODE|YYYY-MM-DD|type|comment|finality|declass".
    static QStringList pointEvents();
};

} // namespace quendal::journaltest
