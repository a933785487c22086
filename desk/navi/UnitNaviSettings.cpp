/*
 * Copies values between the program's settings and the plain struct a navigator window works from,
 * once in each direction. Loading picks the distribution from one of two sets of keys, while
 * storing writes only the last-used set, so the configured defaults survive a closing window.
 * Texts and flags pass through as they are; the unit and total are numbers in the settings and
 * text in the struct.
 */
#include "desk/navi/UnitNaviSettings.h"

#include <limits>

#include "data/ClassConfig.h"

namespace {

// The edit's text as a number for an int setting; 0 when it is none or does not fit.
int StoredNumber(const QString &text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    // "3000000000" parses as 64 bits but exceeds the int limit, so it gives 0, as do "-5", "12a"
    // and an empty text.
    return ok && v >= 0 && v <= std::numeric_limits<int>::max() ? static_cast<int>(v) : 0;
}

} // namespace

TNaviSettings LoadNaviSettings(const TConfig &c) {
    TNaviSettings s;
    s.TekichuRitsu1 = c.NaviJokenTekichuRitsu;
    s.TekichuRitsu2 = c.NaviJokenTekichuRitsu2;
    s.Kitaichi1 = c.NaviJokenKitaichi;
    s.Kitaichi2 = c.NaviJokenKitaichi2;
    s.Odds1 = c.NaviJokenOdds;
    s.Odds2 = c.NaviJokenOdds2;
    s.TekichuRitsuRange = c.NaviJokenTekichuRitsuRange;
    s.KitaichiRange = c.NaviJokenKitaichiRange;
    s.OddsRange = c.NaviJokenOddsRange;
    s.HeikinTekichuRitsuEnabled = c.NaviJokenHeikinTekichuRitsuEnabled;
    s.HeikinTekichuRitsuKeisu = c.NaviJokenHeikinTekichuRitsuKeisu;
    s.Number1 = c.NaviNumber1;
    s.Number2 = c.NaviNumber2;
    s.NumberRange = c.NaviJokenNumberRange;
    // The three distribution values come from one set together, never mixed. With the flag on, the
    // last stored ones stay in the settings unread.
    if (c.NaviDefaultHaibunTekiyo) {
        s.HaibunType = c.NaviDefaultHaibunType;
        s.HaibunTanka = QString::number(c.NaviDefaultHaibunTanka);
        s.HaibunTotalKingaku = QString::number(c.NaviDefaultHaibunTotalKingaku);
    } else {
        s.HaibunType = c.NaviHaibunType;
        s.HaibunTanka = QString::number(c.NaviHaibunTanka);
        s.HaibunTotalKingaku = QString::number(c.NaviHaibunTotalKingaku);
    }
    s.Height = c.FormBakenNaviHeight;
    s.Width = c.FormBakenNaviWidth;
    s.Maximized = c.ChildFormMaximize;
    return s;
}

void StoreNaviSettings(TConfig &c, const TNaviSettings &s, bool kindChecked, bool normalState) {
    c.NaviJokenTekichuRitsu = s.TekichuRitsu1;
    c.NaviJokenTekichuRitsu2 = s.TekichuRitsu2;
    c.NaviJokenKitaichi = s.Kitaichi1;
    c.NaviJokenKitaichi2 = s.Kitaichi2;
    c.NaviJokenOdds = s.Odds1;
    c.NaviJokenOdds2 = s.Odds2;
    c.NaviJokenTekichuRitsuRange = s.TekichuRitsuRange;
    c.NaviJokenKitaichiRange = s.KitaichiRange;
    c.NaviJokenOddsRange = s.OddsRange;
    c.NaviJokenHeikinTekichuRitsuEnabled = s.HeikinTekichuRitsuEnabled;
    c.NaviJokenHeikinTekichuRitsuKeisu = s.HeikinTekichuRitsuKeisu;
    c.NaviNumber1 = s.Number1;
    c.NaviNumber2 = s.Number2;
    c.NaviJokenNumberRange = s.NumberRange;
    // The narrowing cast expects a kind that fits in eight bits.
    if (kindChecked)
        c.NaviHaibunType = static_cast<quint8>(s.HaibunType);
    c.NaviHaibunTanka = StoredNumber(s.HaibunTanka);
    c.NaviHaibunTotalKingaku = StoredNumber(s.HaibunTotalKingaku);
    // A maximised window's size stored here would come back as its normal size at the next
    // opening.
    if (normalState) {
        c.FormBakenNaviHeight = s.Height;
        c.FormBakenNaviWidth = s.Width;
    }
    c.ChildFormMaximize = s.Maximized;
}
