#pragma once
// A generated JRA day imported through the JRA import window and its file-backed component
// as the start-up does it, with the globals the race card reads (settings, error log,
// milestone object, frmJVLink), and a plain window holding the card's controls and frame.
// For the card's window tests and its benchmark; no test framework here.
#include <QByteArray>
#include <QDateTime>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "desk/racecard/FrameRaceCard.h"

class TRace;
class TRecordStore;
class TSampleDay;

namespace TestSupport {

class TCardDay {
public:
    // Writes the day into a temporary component folder and imports it at the given moment.
    TCardDay(const TSampleDay &day, const QDateTime &now);
    ~TCardDay();
    TCardDay(const TCardDay &) = delete;
    TCardDay &operator=(const TCardDay &) = delete;

    // The import's trial open answered 0.
    bool Imported() const { return imported_; }
    TRecordStore &Store() { return *store_; }
    TRace &Race() { return *race_; }

private:
    QTemporaryDir dir_;
    QByteArray oldRoot_;
    std::unique_ptr<TRecordStore> store_;
    std::unique_ptr<TRace> race_;
    bool imported_ = false;
};

// The race card's controls in one window, and the card's frame over a race model.
class TCardWindow {
public:
    explicit TCardWindow(TRace &race);
    ~TCardWindow();

    QWidget window;
    TRaceCardControls c;
    TRaceCardFrame *frame = nullptr;
    QStringList exceptions; // what reached the exception handler
};

} // namespace TestSupport
