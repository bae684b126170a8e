#pragma once

// Fixture of the overflow, collection-system, micropollutant and follow-up
// tests: the consultation fixture (plant P1 with its collection system S1)
// with, in 2024:
// - S1's overflow points 4 "Déversoir Garonne" (A1, class B, combined), 6
//   "Déversoir Lac" (R1, class C, combined), 7 "Déversoir Nord" (A1, class A)
//   and 8 "Déversoir Sud" (A1, class B, separate), and their days:
//     4@03-04 rain O, overflow O, 80 m3, 4 kg, 60 min
//     4@03-05 dry N, no overflow N
//     4@03-06 dry N, overflow O, 20 m3, 1 kg
//     6@03-04 rain P (set), declassified D, 100 m3, 6 kg, "Erreur de capteur"
//     6@03-12 rain O, overflow O, 50 m3, 2 kg (the system's event that day is discounted)
//     6@03-20 rain O, overflow O, 30 m3, 1,5 kg (an exceptional event of the system that day)
//     7@03-04 rain O, overflow O, 5 m3
//     8@03-07 dry Q (set), declassified R, 10 m3, 0,5 kg, "Vanne"
// - P1's bypass A2 (point 9) with 20 m3 on 03-04, its inflow A3 1500 m3
//   and 250 mg/L of BOD5 that day (the consultation fixture);
// - the rain, flow and BOD5 of point 4 around 03-04;
// - the labels of the day codes.

#include "consultation/tests/ConsultationDbTest.h"

namespace quendal::consultationtest {

class NetworkDbTest : public ConsultationDbTest {
protected:
    void SetUp() override;

    // P1's overflow days at A2 and A5 on 4 March 2024 (and a balance day on
    // 5 March, and P2's), with its BOD5 obligations of 2024: national, and
    // local with special case 1 from March to May and case 2 from February to
    // March.
    static void addOverflowDays();
    // A micropollutant campaign of P1 in 2024: cadmium (1388) and lead (1382),
    // family "Métaux", a substance of the overseas list alone (7012), the
    // campaign's days and flows, the yearly assessments of 2023 and 2024 and
    // the daily rows behind them.
    static void addCampaign();
};

} // namespace quendal::consultationtest
