#pragma once

#include "app/Announcer.h"
#include "app/MenuBar.h"
#include "app/PictureAccessible.h"
#include "app/Timer.h"
#include "assets/ImageList.h"
#include "compose/Compose.h"
#include "display/DXDraw.h"
#include "frames/DXTimer.h"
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

// The main window. It owns every component of the game, in the order they are
// created, and binds their events to the handlers below.
class TMain : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 640;
    static constexpr int ClientHeight = 480;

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
