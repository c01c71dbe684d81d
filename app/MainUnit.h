#pragma once

#include "app/Announcer.h"
#include "app/MenuBar.h"
#include "app/ScoreReadout.h"
#include "app/Timer.h"
#include "assets/DXImageList.h"
#include "compose/FrameComposer.h"
#include "display/DXDraw.h"
#include "frames/DXTimer.h"
#include "frames/VBlankWait.h"
#include "game/GameState.h"
#include "game/Random.h"
#include "input/DXInput.h"
#include "input/KeyRepeats.h"
#include "input/KeyboardFeed.h"
#include "sound/DXSound.h"

#include <QMainWindow>

#include <future>
#include <optional>

class QAction;
class QKeyEvent;
class QMenu;

// Names. The main window's components keep the names they have always had: `T…`
// classes, `…1` members (a menu item named after its caption, accents dropped,
// numbered), `…Click` and `…Timer` handlers. New parts get plain names. Our methods
// are PascalCase; Qt's overrides keep Qt's camelCase. The kept Czech names mean:
//   Soubor1 File, Novhra1 New game, Pauza1 Pause, Konec1 Exit, Nastaven1 Settings,
//   Zvuky1 Sounds, Npovda1 Help, Oprogramu1 About, Popis1 Description (N1, N2: the
//   separators), TimerPosun pace, TimerSkok bump, ImageListPsy dogs; the dialogs
//   TPopis in PopisUnit Description, TOProgramu in OProgramuUnit About.
// A file is named after the class it holds, less the `T` (DXDraw.h: TDXDraw); a
// form's file keeps its unit's name (MainUnit.h: TMain).
//
// The main window. It owns every component of the game, in the order they are
// created, and binds their events to the handlers below.
class TMain : public QMainWindow {
    Q_OBJECT

    // When frames start, just before the refresh tick each is shown on: the frame timer
    // asks it when to start one, the drawing control waits on it to show one, and the
    // window says which frames need a head start. Made before the components.
    VBlankWait pacer_;

public:
    explicit TMain(QWidget* parent = nullptr);
    ~TMain() override;

    QWidget* Client;  // the client area under the menu bar
    TDXDraw* DXDraw;
    TDXImageList ImageList;
    TDXTimer* DXTimer;
    TDXInput DXInput;
    MenuBar* MainMenu1 = nullptr;
    QMenu* Soubor1 = nullptr;
    QAction* Novhra1 = nullptr;
    QAction* Konec1 = nullptr;
    QMenu* Npovda1 = nullptr;
    QAction* Oprogramu1 = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Pauza1 = nullptr;
    TDXSound DXSound;
    TDXWaveList DXWaveList;
    QMenu* Nastaven1 = nullptr;
    QAction* Zvuky1 = nullptr;
    TTimer* TimerPosun = nullptr;
    TDXImageList ImageListPsy;
    TTimer* TimerSkok = nullptr;
    QAction* Popis1 = nullptr;

    GameState State;
    Random Rng;

    void DXDrawInitialize();
    void DXDrawFinalize();
    // The surfaces were made anew for a screen of another pixel ratio.
    void DXDrawRestore();
    void FormActivate();
    void DXTimerTimer(std::int32_t lagCount);
    void FormCreate();
    void Oprogramu1Click();
    void Konec1Click();
    void Novhra1Click();
    void Pauza1Click();
    void Zvuky1Click();
    void TimerPosunTimer();
    void TimerSkokTimer();
    void Popis1Click();

    // Lifts the picture 10 pixels until the bump timer puts it back.
    void StartBump();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateMenu();
    void PaceFrames();
    void PrepareDrawing();
    Steering ReadSteering();
    void PlayEffects(const StepOutcome& outcome);
    // The first picture does not wait for the controller and the sound device, nor for the
    // recordings: they open on the event loop's next pass after it. A sound asked for before
    // plays once the device is open.
    void OpenWhatCanWait();
    // What a screen reader hears of the picture: its name, what it is and how to steer,
    // the points; and the news of the game, as it comes.
    void DescribeThePicture();
    // Frames stop while the menu bar is busy or an error box is open, and run otherwise.
    void HoldFrames();
    void MenuBarBusyChanged(bool busy);
    // The picture keeps the keyboard focus whenever the menu bar is not walked.
    void FocusThePicture();
    // A dialog opening over the walked titles (F1, say) ends the walk then and there.
    void LetTheMenuBarGo();
    // Whether a key event steers the picture, which then takes it past the screen reader.
    bool SteersUnheard(const QObject* receiver, const QKeyEvent& key) const;

    std::optional<FrameComposer> composer_;
    std::future<void> picturesInAdvance_;
    ScoreReadout* scoreReadout_ = nullptr;  // in the game's status, a child of the picture
    Announcer* announcer_ = nullptr;        // likewise
    KeyboardFeed keyboardFeed_;  // after DXInput, so that it goes first
    KeyRepeats keyRepeats_;
    std::optional<FrameHold> frameHold_;
    bool reportShown_ = false;
    bool activatedOnce_ = false;
    bool shownOnce_ = false;
    bool firstFrameShown_ = false;
};
