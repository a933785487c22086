#pragma once
// What the bet navigator restores from the settings when it opens and stores when it
// closes: the extraction conditions, the hidden number condition, the distribution kind,
// unit and total, and the window's size and state. The window copies these values to and
// from its controls.
#include <QString>

class TConfig;

struct TNaviSettings {
    // Condition edits and range boxes of the extraction frame.
    QString TekichuRitsu1, TekichuRitsu2;
    QString Kitaichi1, Kitaichi2;
    QString Odds1, Odds2;
    bool TekichuRitsuRange = false;
    bool KitaichiRange = false;
    bool OddsRange = false;
    bool HeikinTekichuRitsuEnabled = false;
    QString HeikinTekichuRitsuKeisu; // the average-hit-rate coefficient (lower edit)
    // The number condition (never shown, never applied).
    QString Number1, Number2;
    bool NumberRange = false;
    // The distribution: kind 0 equal stake, 2 equal payout, anything else neither.
    int HaibunType = 0;
    QString HaibunTanka;
    QString HaibunTotalKingaku;
    // The window.
    int Height = 0;
    int Width = 0;
    bool Maximized = false;
};

// Values for a navigator that opens: the distribution from the NaviDefault… keys when
// NaviDefaultHaibunTekiyo is set, else from the last one stored.
TNaviSettings LoadNaviSettings(const TConfig &config);

// Stores a closing navigator's values. kindChecked: a distribution radio button is checked
// (else the stored kind stays); normalState: the window is neither maximised nor minimised
// (only then are its height and width stored). Unit and total are stored as numbers, 0
// when they are not numbers. The caller saves the settings file.
void StoreNaviSettings(TConfig &config, const TNaviSettings &values, bool kindChecked, bool normalState);
